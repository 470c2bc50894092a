// Sends the application's usage hits (events and page views) to the analytics endpoint of its
// configuration, as form-encoded posts in the measurement-protocol style. With no endpoint configured
// nothing leaves the machine. A hit that cannot be delivered is dropped: usage reports never disturb
// the user's work, so no send fails towards its caller.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Task.h"
#include "platform/system/AnalyticsConfiguration.h"

namespace tarvolin::platform::system {

class AnalyticsTracker {
 public:
  explicit AnalyticsTracker(AnalyticsConfiguration configuration);

  const AnalyticsConfiguration& Configuration() const { return configuration_; }
  /// True when an endpoint is configured.
  bool IsEnabled() const { return !configuration_.Endpoint.empty(); }

  /// Posts one event from any thread; the post runs on the thread pool. Completes with whether the
  /// endpoint accepted it (false at once when analytics is off).
  async::Task<bool> SendEvent(const std::string& category, const std::string& action, const std::string& label,
                              std::int64_t value);
  /// Posts one page view named `screenName`; as SendEvent.
  async::Task<bool> SendView(const std::string& screenName);

  /// Completes when every hit sent before the call has been delivered or dropped.
  async::Task<> Flush();

  /// `fields` as an application/x-www-form-urlencoded body.
  static std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

 private:
  async::Task<bool> Send(std::vector<std::pair<std::string, std::string>> fields);
  static async::Task<bool> Post(std::string endpoint, std::string body);

  AnalyticsConfiguration configuration_;
  std::mutex mutex_;
  std::vector<async::Task<bool>> pending_;
};

}  // namespace tarvolin::platform::system
