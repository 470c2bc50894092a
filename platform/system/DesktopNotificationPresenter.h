// Shows toasts as desktop notifications through the desktop's `notify-send` program, for a user who
// runs the application inside a graphical session. Optional: CreateIfAvailable() gives nothing when
// there is no session bus or no such program, and the terminal presenter still shows every toast.
// A click on a desktop notification does not reach the application (notify-send cannot report it).
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/system/IToastPresenter.h"

namespace tarvolin::platform::system {

class DesktopNotificationPresenter final : public IToastPresenter {
 public:
  /// `program` is the notification program's path; `applicationName` is shown as the sender.
  DesktopNotificationPresenter(std::string program, std::string applicationName);

  /// A presenter for this session, or null when no session bus or no `notify-send` is present.
  static std::shared_ptr<DesktopNotificationPresenter> CreateIfAvailable(std::string applicationName);

  /// Starts the program and returns at once; its failures are dropped.
  void Show(const std::shared_ptr<const ToastNotification>& toast) override;
  /// Runs the program for `toast`; completes on a waiter thread with the program's exit code.
  async::Task<int> NotifyAsync(const ToastNotification& toast) const;

 private:
  std::string program_;
  std::string applicationName_;
};

}  // namespace tarvolin::platform::system
