/*
 * Shows a dialog through the installed presenter and turns its answer into a task for the chosen
 * command. ShowAsync first needs a presenter, then claims the process-wide flag that admits one
 * dialog at a time, and only then calls the presenter. The callback on the presenter's task
 * releases that flag, maps the answer to a command, runs it and completes the caller's task.
 */
#include "platform/ui/MessageDialog.h"

#include <atomic>
#include <mutex>

#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::ui {

namespace {
std::mutex presenterMutex;
std::shared_ptr<IMessageDialogPresenter>& PresenterSlot() {
  static std::shared_ptr<IMessageDialogPresenter> presenter;
  return presenter;
}
std::atomic<bool> showing{false};
}  // namespace

bool MessageDialog::IsShowing() { return showing.load(); }

void MessageDialog::SetPresenter(std::shared_ptr<IMessageDialogPresenter> presenter) {
  std::lock_guard lock(presenterMutex);
  PresenterSlot() = std::move(presenter);
}

std::shared_ptr<IMessageDialogPresenter> MessageDialog::Presenter() {
  std::lock_guard lock(presenterMutex);
  // Returns a shared copy, so a presenter replaced during a call stays alive until that call lets
  // go of it.
  return PresenterSlot();
}

std::vector<std::shared_ptr<IUICommand>> MessageDialog::ShownCommands() const {
  if (!commands_.empty()) return commands_;
  // Each call makes a new "Close" object, so answers are matched by index and not by pointer.
  return {std::make_shared<UICommand>("Close")};
}

async::Task<std::shared_ptr<IUICommand>> MessageDialog::ShowAsync() {
  async::TaskCompletionSource<std::shared_ptr<IUICommand>> result;
  auto presenter = Presenter();
  if (!presenter) {
    result.TrySetException(std::make_exception_ptr(InvalidOperationException("No presenter shows message dialogs.")));
    return result.GetTask();
  }
  bool expected = false;
  // Tests and claims in one atomic step, so of two simultaneous calls only one gets through.
  if (!showing.compare_exchange_strong(expected, true)) {
    result.TrySetException(
        std::make_exception_ptr(UnauthorizedAccessException("Access is denied: another message dialog is shown.")));
    return result.GetTask();
  }
  // Copied so that later edits to the dialog cannot shift what the answered index means.
  auto commands = ShownCommands();
  auto cancelIndex = cancelCommandIndex_;
  async::Task<MessageDialogAnswer> answer;
  try {
    answer = presenter->ShowAsync(*this);
  } catch (...) {
    // No answer will come to release the claim, so it is released here.
    showing = false;
    result.TrySetException(std::current_exception());
    return result.GetTask();
  }
  auto state = answer.State();
  // The answer is handled where the presenter completes it (the UI thread), so the dialog counts as
  // closed the moment the user answered, whoever awaits the result.
  state->OnCompleted([state, commands, cancelIndex, result] {
    // Released before the command runs, so its handler can show another dialog.
    showing = false;
    if (state->Status() != async::TaskStatus::RanToCompletion) {
      if (state->Status() == async::TaskStatus::Canceled) result.TrySetCanceled();
      else result.TrySetException(state->Exception());
      return;
    }
    MessageDialogAnswer chosen = state->Result();
    std::shared_ptr<IUICommand> command;
    if (!chosen.Dismissed) {
      if (chosen.CommandIndex < commands.size()) command = commands[chosen.CommandIndex];
    } else if (cancelIndex < commands.size()) {
      // NoCommandIndex is 4294967295, beyond the list, so a dismissal then leaves the command
      // null.
      command = commands[cancelIndex];
    }
    try {
      if (command) command->Invoke();
    } catch (...) {
      result.TrySetException(std::current_exception());
      return;
    }
    result.TrySetResult(command);
  });
  return result.GetTask();
}

}  // namespace tarvolin::platform::ui
