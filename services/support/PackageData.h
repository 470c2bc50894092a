// PackageData: what a feedback mail says about the application and the machine it runs on.
#pragma once

#include <string>

namespace tarvolin::services::support {

struct PackageData {
  std::string Version;
  std::string Publisher;
  std::string Architecture;
  std::string Culture;
  std::string Region;
  std::string Device;
  std::string Model;
  std::string WindowsVersion;
  std::string AppName;
  std::string UserAgent;
  int RatingValue = 0;
  std::string UserEmail;
  std::string FeedbackMessage;

  /// The lines of a report, each ending in CR LF: "From", "Message" and "Rating" only where set, a
  /// line holding one line feed, then "AppName: …" to "SystemUserAgent: …".
  std::string ToString() const;
};

}  // namespace tarvolin::services::support
