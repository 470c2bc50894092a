// The one way the text serializers (JSON, XML) report a document or graph they cannot handle.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::serialization::detail {

[[noreturn]] inline void Fail(const std::string& message) { throw platform::SerializationException(message); }

}  // namespace tarvolin::foundation::serialization::detail
