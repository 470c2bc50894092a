/*
 * Pins the XML text that Envelope::ToXml produces for one record part, first as a complete
 * document and then for an empty, unfinished part.
 */
#include "foundation/logging/Envelope.h"

#include <gtest/gtest.h>

namespace tarvolin::foundation::logging {
namespace {

TEST(EnvelopeTests, WritesTheSoapDocumentTheServiceExpects) {
  Envelope envelope;
  // The values are the request id, the part text and the completed flag, in the order in which
  // they are written out.
  envelope.Body.SaveExceptionPart = {"0123abcd-4567-89ab-cdef-0123456789ab", "QUJD", true};

  // Compared as a whole, so indentation, line ends and attribute order count too. The namespace
  // passed in belongs on SaveExceptionPart, while Envelope keeps the SOAP one.
  EXPECT_EQ(envelope.ToXml("http://logging.test/"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
            "  <Body>\n"
            "    <SaveExceptionPart xmlns=\"http://logging.test/\">\n"
            "      <requestId>0123abcd-4567-89ab-cdef-0123456789ab</requestId>\n"
            "      <errorPart>QUJD</errorPart>\n"
            "      <completed>true</completed>\n"
            "    </SaveExceptionPart>\n"
            "  </Body>\n"
            "</Envelope>\n");
}

TEST(EnvelopeTests, AnEmptyPartIsAnEmptyElementAndAnOpenRecordIsNotCompleted) {
  Envelope envelope;
  envelope.Body.SaveExceptionPart = {"id", "", false};
  const auto xml = envelope.ToXml("http://logging.test/");
  // An empty part must keep its element, in the self-closing form, instead of being left out.
  EXPECT_NE(xml.find("      <errorPart />\n"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<completed>false</completed>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace tarvolin::foundation::logging
