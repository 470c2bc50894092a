// The one queue every message dialog of the application goes through, so that only one is on screen
// at a time and each requester gets its own answer, in request order. When the platform refuses to
// show a dialog now (another message dialog, not ours, is open) the queue tries again every two
// seconds with a fresh copy of it. A dialog that fails for any other reason fails its own requester
// only; the dialogs queued behind it are still shown.
#pragma once

#include <chrono>
#include <memory>

#include "platform/async/Task.h"
#include "platform/ui/IUICommand.h"
#include "platform/ui/MessageDialog.h"

namespace tarvolin::ui {

class DialogService {
 public:
  /// Pause between a refused show and the next attempt.
  static constexpr std::chrono::seconds WaitPeriod{2};

  /// Queues `dialog` and completes with the command the user chose (its handler has run), or null
  /// when the dialog was closed without one. UI thread only; completes on the UI thread.
  static platform::async::Task<std::shared_ptr<platform::ui::IUICommand>> DisplayAsync(
      std::shared_ptr<platform::ui::MessageDialog> dialog);

  /// Whether the display loop is running (a dialog is shown or waits for its next attempt).
  static bool IsDisplaying();

 private:
  static platform::async::Task<> DisplayNextDialogInQueue();
  static std::shared_ptr<platform::ui::MessageDialog> CloneMessageDialog(const platform::ui::MessageDialog& dialog);
};

}  // namespace tarvolin::ui
