// EnvelopeBody: the SOAP body of a logging request; it carries one SaveExceptionPart.
#pragma once

#include "foundation/logging/SaveExceptionPart.h"

namespace tarvolin::foundation::logging {

struct EnvelopeBody {
  logging::SaveExceptionPart SaveExceptionPart;
};

}  // namespace tarvolin::foundation::logging
