/*
 * Reads the analytics settings from an XML file, trims them and empties an endpoint that is not a
 * plain http or https address, which turns sending off.
 */
#include "platform/system/AnalyticsConfiguration.h"

#include <pugixml.hpp>

namespace tarvolin::platform::system {

namespace {

bool IsHttpAddress(const std::string& address) {
  auto starts = [&address](const char* prefix) { return address.rfind(prefix, 0) == 0; };
  if (!starts("http://") && !starts("https://")) return false;
  // Unsigned, so that UTF-8 bytes above 0x7f do not compare as negative and get refused as control
  // characters.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

std::string Trimmed(const char* text) {
  std::string value(text);
  auto first = value.find_first_not_of(" \t\r\n");
  // Text of whitespace alone must stop here, since substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

}  // namespace

AnalyticsConfiguration AnalyticsConfiguration::Load(const std::filesystem::path& file) {
  AnalyticsConfiguration configuration;
  pugi::xml_document document;
  if (!document.load_file(file.c_str())) return configuration;
  auto root = document.child("analytics");
  // pugixml gives "" for a missing element, never null, so Trimmed can build its string from the
  // result.
  configuration.Endpoint = Trimmed(root.child_value("endpoint"));
  if (!IsHttpAddress(configuration.Endpoint)) configuration.Endpoint.clear();
  configuration.TrackingId = Trimmed(root.child_value("trackingId"));
  configuration.ClientId = Trimmed(root.child_value("clientId"));
  return configuration;
}

}  // namespace tarvolin::platform::system
