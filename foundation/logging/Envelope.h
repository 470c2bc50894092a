// Envelope: a SOAP 1.1 message to the logging web service. ToXml writes the document the service
// expects: the XML declaration, Envelope and Body in the SOAP envelope namespace (with the xsi and
// xsd prefixes declared), and the operation element in the service's own namespace, indented by two
// spaces per level.
#pragma once

#include <string>

#include "foundation/logging/EnvelopeBody.h"

namespace tarvolin::foundation::logging {

struct Envelope {
  static constexpr const char* SoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

  EnvelopeBody Body;

  /// The document, UTF-8; `serviceNamespace` is the service contract's namespace.
  std::string ToXml(const std::string& serviceNamespace) const;
};

}  // namespace tarvolin::foundation::logging
