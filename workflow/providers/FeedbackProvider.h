// Posts a user's feedback (from the rating panel) to the maker's feedback web service as one JSON
// object. The service's address is the local setting "FeedbackServiceAddress" (a host, host:port, or
// an http or https base address); the request goes to its "/feedback" path.
#pragma once

#include <string>

#include "platform/async/Task.h"
#include "workflow/models/Feedback.h"

namespace tarvolin::workflow {

class FeedbackProvider {
 public:
  /// The process-wide provider, created on first use (also under concurrent first use).
  static FeedbackProvider& Instance();

  FeedbackProvider() = default;
  FeedbackProvider(const FeedbackProvider&) = delete;
  FeedbackProvider& operator=(const FeedbackProvider&) = delete;

  static constexpr const char* AddressSettingKey = "FeedbackServiceAddress";
  static constexpr const char* FeedbackPath = "/feedback";

  /// The feedback service's address as the local settings hold it ("" when none). Any thread.
  std::string FeedbackEndpoint() const;
  /// Stores the address in the local settings ("" removes it).
  void SetFeedbackEndpoint(const std::string& endpoint);
  /// The address the feedback is posted to ("" without a service address).
  std::string FeedbackUrl() const;

  /// Posts `feedback` from a thread-pool thread; completes there once the service has answered with
  /// success. Faults with InvalidOperationException when no address is set, with
  /// HttpRequestException when no answer came or the service refused it, with TimeoutException after
  /// 100 seconds.
  platform::async::Task<> SendFeedback(Feedback feedback);

  /// The JSON object sent for `feedback`: "ApplicationName", "ApplicationVersion", "Body", "Subject",
  /// in this order.
  static std::string ToJson(const Feedback& feedback);
};

}  // namespace tarvolin::workflow
