/*
 * Builds the request as a pugixml tree and serializes it in one go, which leaves the escaping of
 * markup characters in values to the library.
 */
#include "foundation/logging/Envelope.h"

#include <pugixml.hpp>

#include <sstream>

namespace tarvolin::foundation::logging {

std::string Envelope::ToXml(const std::string& serviceNamespace) const {
  pugi::xml_document document;
  // Without this node, save would write a declaration that lacks the encoding.
  auto declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";

  auto envelope = document.append_child("Envelope");
  envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
  envelope.append_attribute("xmlns") = SoapEnvelopeNamespace;
  auto operation = envelope.append_child("Body").append_child("SaveExceptionPart");
  // A second default namespace takes the operation and its children out of the SOAP one set on
  // Envelope.
  operation.append_attribute("xmlns") = serviceNamespace.c_str();
  const auto& part = Body.SaveExceptionPart;
  operation.append_child("requestId").text() = part.RequestId.c_str();
  auto errorPart = operation.append_child("errorPart");
  // An empty part still produces the errorPart element, just without text.
  if (!part.ErrorPart.empty()) errorPart.text() = part.ErrorPart.c_str();
  operation.append_child("completed").text() = part.Completed ? "true" : "false";

  std::ostringstream text;
  document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
  return text.str();
}

}  // namespace tarvolin::foundation::logging
