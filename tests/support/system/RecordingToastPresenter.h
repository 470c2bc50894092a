// For tests: while alive, records every toast shown and every launch a clicked toast asks for,
// instead of showing anything.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/ToastNotificationManager.h"

namespace tarvolin::testing {

class RecordingToastPresenter {
 public:
  RecordingToastPresenter() : sink_(std::make_shared<Sink>()) {
    platform::system::ToastNotificationManager::AddPresenter(sink_);
    platform::system::ToastNotificationManager::SetLaunchHandler([sink = sink_](const std::string& arguments) {
      std::lock_guard lock(sink->mutex);
      sink->launches.push_back(arguments);
    });
  }
  ~RecordingToastPresenter() {
    platform::system::ToastNotificationManager::RemovePresenter(sink_);
    platform::system::ToastNotificationManager::SetLaunchHandler(nullptr);
  }
  RecordingToastPresenter(const RecordingToastPresenter&) = delete;
  RecordingToastPresenter& operator=(const RecordingToastPresenter&) = delete;

  std::vector<std::shared_ptr<const platform::system::ToastNotification>> Toasts() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->toasts;
  }
  /// The arguments of the launches that clicked toasts asked for, in order.
  std::vector<std::string> Launches() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->launches;
  }

 private:
  struct Sink : platform::system::IToastPresenter {
    void Show(const std::shared_ptr<const platform::system::ToastNotification>& toast) override {
      std::lock_guard lock(mutex);
      toasts.push_back(toast);
    }
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const platform::system::ToastNotification>> toasts;
    std::vector<std::string> launches;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace tarvolin::testing
