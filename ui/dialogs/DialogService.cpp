// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "ui/dialogs/DialogService.h"

#include <deque>

#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::ui {

using platform::async::Task;
using platform::async::TaskCompletionSource;
using platform::ui::IUICommand;
using platform::ui::MessageDialog;

namespace {

struct DialogQueueItem {
  explicit DialogQueueItem(std::shared_ptr<MessageDialog> dialog) : Dialog(std::move(dialog)) {}
  std::shared_ptr<MessageDialog> Dialog;
  TaskCompletionSource<std::shared_ptr<IUICommand>> DisplayingTask;
};

// Touched on the UI thread only; the flag keeps a second loop from showing dialogs alongside the first.
std::deque<std::shared_ptr<DialogQueueItem>>& dialogsForDisplaying() {
  static std::deque<std::shared_ptr<DialogQueueItem>> queue;
  return queue;
}
bool isMessageBoxDisplaying = false;

struct DisplayingGuard {
  DisplayingGuard() { isMessageBoxDisplaying = true; }
  ~DisplayingGuard() { isMessageBoxDisplaying = false; }
  DisplayingGuard(const DisplayingGuard&) = delete;
  DisplayingGuard& operator=(const DisplayingGuard&) = delete;
};

}  // namespace

Task<std::shared_ptr<IUICommand>> DialogService::DisplayAsync(std::shared_ptr<MessageDialog> dialog) {
  if (!dialog) throw platform::ArgumentNullException("dialog");
  auto item = std::make_shared<DialogQueueItem>(std::move(dialog));
  dialogsForDisplaying().push_back(item);
  platform::async::FireAndForget(DisplayNextDialogInQueue());
  return item->DisplayingTask.GetTask();
}

bool DialogService::IsDisplaying() { return isMessageBoxDisplaying; }

Task<> DialogService::DisplayNextDialogInQueue() {
  auto& queue = dialogsForDisplaying();
  if (queue.empty() || isMessageBoxDisplaying) co_return;
  {
    DisplayingGuard guard;
    while (!queue.empty()) {
      bool needRedisplay = false;
      auto item = queue.front();
      std::exception_ptr failure;
      try {
        auto shown = item->Dialog->ShowAsync();
        auto command = co_await shown;
        item->DisplayingTask.TrySetResult(command);
      } catch (const platform::UnauthorizedAccessException&) {
        needRedisplay = true;
      } catch (...) {
        failure = std::current_exception();
      }
      if (needRedisplay) {
        // A dialog the platform refused is not shown again as it is: the retry shows a copy.
        item->Dialog = CloneMessageDialog(*item->Dialog);
        auto wait = platform::async::Delay(WaitPeriod);
        co_await wait;
        continue;
      }
      if (!queue.empty() && queue.front() == item) queue.pop_front();
      // A failed dialog fails its own requester; the ones behind it are still shown.
      if (failure) item->DisplayingTask.TrySetException(failure);
    }
  }
  // Requests made while the last answer was handed on are picked up here.
  platform::async::FireAndForget(DisplayNextDialogInQueue());
}

std::shared_ptr<MessageDialog> DialogService::CloneMessageDialog(const MessageDialog& dialog) {
  auto copy = std::make_shared<MessageDialog>(dialog.Content(), dialog.Title());
  for (const auto& command : dialog.Commands()) copy->Commands().push_back(command);
  // Enter and Escape must keep choosing the same commands on the retried dialog.
  copy->SetDefaultCommandIndex(dialog.DefaultCommandIndex());
  copy->SetCancelCommandIndex(dialog.CancelCommandIndex());
  copy->SetOptions(dialog.Options());
  return copy;
}

}  // namespace tarvolin::ui
