// What the analytics tracker needs to know: where to post (no endpoint = send nothing), which
// property the hits belong to, and which application and installation sends them. Read from the
// package's "analytics.xml"; the application's name and version come from the application itself.
#pragma once

#include <filesystem>
#include <string>

namespace tarvolin::platform::system {

struct AnalyticsConfiguration {
  /// The address hits are posted to (http or https); empty: analytics is off.
  std::string Endpoint;
  std::string TrackingId;
  std::string ApplicationName;
  std::string ApplicationVersion;
  /// Identifies this installation; a random one per tracker when empty.
  std::string ClientId;

  /// Reads `<analytics><endpoint>…</endpoint><trackingId>…</trackingId><clientId>…</clientId></analytics>`.
  /// A missing or unreadable file gives an empty configuration (analytics off); an endpoint that is not
  /// an http or https address is dropped.
  static AnalyticsConfiguration Load(const std::filesystem::path& file);
};

}  // namespace tarvolin::platform::system
