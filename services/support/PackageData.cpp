/*
 * Turns the collected application and machine data into the plain text of a report, one labelled
 * value per line in a fixed order.
 */
#include "services/support/PackageData.h"

namespace tarvolin::services::support {

std::string PackageData::ToString() const {
  std::string text;
  auto line = [&text](const std::string& content) { text += content + "\r\n"; };
  if (!UserEmail.empty()) line("From: " + UserEmail);
  if (!FeedbackMessage.empty()) line("Message: " + FeedbackMessage);
  // Zero, the field's initial value, means that no rating was given, so the line is left out.
  if (RatingValue != 0) line("Rating: " + std::to_string(RatingValue));
  line("\n");
  line("AppName: " + AppName);
  line("Architecture: " + Architecture);
  line("Culture: " + Culture);
  line("Device: " + Device);
  line("Model: " + Model);
  line("Publisher: " + Publisher);
  line("Region: " + Region);
  line("Version: " + Version);
  line("WindowsVersion: " + WindowsVersion);
  line("SystemUserAgent: " + UserAgent);
  return text;
}

}  // namespace tarvolin::services::support
