// The push-notification service as the application object and its activation use it: registration
// started at construction, launches whose arguments are a push payload, and the completion source the
// window's first activation completes. The push service itself is not part of this build: this
// provider only records what it is asked, so the start-up can be checked and nothing leaves the
// machine.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::services::push {

class PushNotificationProvider {
 public:
  /// The process-wide provider, created on first use. Any thread.
  static PushNotificationProvider& Instance();

  /// Starts the registration in the background and returns at once; here nothing is registered.
  bool InitializePushNotifications();
  /// A launch whose arguments are not the application's own: a push payload.
  void ApplicationLaunch(const std::string& arguments);
  /// Completed with true by the window's first activation.
  platform::async::TaskCompletionSource<bool>& IsAppActivatedCompletionSource() { return activated_; }

  /// What was asked, in order ("InitializePushNotifications", "ApplicationLaunch:<arguments>").
  std::vector<std::string> Calls() const;
  void ResetCalls();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  platform::async::TaskCompletionSource<bool> activated_;
};

}  // namespace tarvolin::services::push
