// Shows toasts as desktop notifications through the desktop's `notify-send` program, for a user who
// runs the application inside a graphical session. Optional: CreateIfAvailable() gives nothing when
// there is no session bus or no such program, and the terminal presenter still shows every toast.
// Where the program can report a click (its --action option), a toast with a launch argument opens
// the application as a click on the terminal's toast does.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/system/IToastPresenter.h"

namespace tarvolin::platform::system {

class DesktopNotificationPresenter final : public IToastPresenter {
 public:
  /// `program` is the notification program's path; `applicationName` is shown as the sender;
  /// `reportsClicks` says whether the program takes --action and prints the chosen action.
  DesktopNotificationPresenter(std::string program, std::string applicationName, bool reportsClicks = false);

  /// A presenter for this session, or null when no session bus or no `notify-send` is present.
  /// Asks the program once (and waits for it) whether it can report clicks.
  static std::shared_ptr<DesktopNotificationPresenter> CreateIfAvailable(std::string applicationName);

  /// Starts the program and returns at once; its failures are dropped.
  void Show(const std::shared_ptr<const ToastNotification>& toast) override;
  /// Runs the program for `toast`. When the program reports a click, the toast is activated on the
  /// waiter thread. Completes there with the program's exit code, after the notification is closed
  /// for a toast that waits for a click.
  async::Task<int> NotifyAsync(std::shared_ptr<const ToastNotification> toast) const;

 private:
  std::string program_;
  std::string applicationName_;
  bool reportsClicks_;
};

}  // namespace tarvolin::platform::system
