// Something that puts toasts in front of the user: the terminal presenter draws them over the window,
// a desktop notification shows them outside it. Presenters are registered with
// ToastNotificationManager; the notifier hands every shown toast to each of them.
#pragma once

#include <memory>

#include "platform/system/ToastNotification.h"

namespace tarvolin::platform::system {

class IToastPresenter {
 public:
  virtual ~IToastPresenter() = default;
  /// Called on the thread that shows the toast (as a rule the UI thread); must not block. The
  /// presenter keeps `toast` as long as it shows it and calls its Activate() when it is clicked.
  virtual void Show(const std::shared_ptr<const ToastNotification>& toast) = 0;
};

}  // namespace tarvolin::platform::system
