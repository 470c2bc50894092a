// Shows the application's toasts: every toast goes to each presenter registered with
// ToastNotificationManager at the moment it is shown. With no presenter the toast goes nowhere,
// which is not an error (a run without a screen still finishes its work).
#pragma once

#include <memory>

#include "platform/system/ToastNotification.h"

namespace tarvolin::platform::system {

class ToastNotifier {
 public:
  /// Hands `toast` to every presenter; a presenter's failure passes to the caller after the others
  /// have been given the toast.
  void Show(const std::shared_ptr<const ToastNotification>& toast) const;
};

}  // namespace tarvolin::platform::system
