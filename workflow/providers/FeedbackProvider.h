// Posts a user's feedback (from the rating panel) to the maker's feedback web service as one JSON
// object. The service's address is a setting of the application (http or https); the request goes to
// its "/feedback" path.
#pragma once

#include <mutex>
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

  /// The feedback service's address ("" until the application's settings give one). Any thread.
  std::string FeedbackEndpoint() const;
  void SetFeedbackEndpoint(std::string endpoint);

  /// Posts `feedback` from a thread-pool thread; completes there once the service has answered with
  /// success. Faults with InvalidOperationException when no address is set, with
  /// HttpRequestException when no answer came or the service refused it, with TimeoutException after
  /// 100 seconds.
  platform::async::Task<> SendFeedback(Feedback feedback);

  /// The JSON object sent for `feedback`: "ApplicationName", "ApplicationVersion", "Body", "Subject",
  /// in this order.
  static std::string ToJson(const Feedback& feedback);

 private:
  mutable std::mutex mutex_;
  std::string endpoint_;
};

}  // namespace tarvolin::workflow
