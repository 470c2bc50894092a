#include "platform/ui/dialogs/MessageDialogPresenter.h"

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"
#include "platform/ui/dialogs/DialogFrame.h"

namespace tarvolin::platform::ui::dialogs {

async::Task<MessageDialogAnswer> MessageDialogPresenter::ShowAsync(const MessageDialog& dialog) {
  async::TaskCompletionSource<MessageDialogAnswer> answer;
  // The frame lives in this coroutine until the answer; handlers reach it weakly.
  auto frame = std::make_shared<DialogFrame>(nullptr);
  std::weak_ptr<DialogFrame> weakFrame = frame;
  auto finish = [answer, weakFrame](MessageDialogAnswer result) mutable {
    if (auto f = weakFrame.lock()) f->Close();
    answer.TrySetResult(result);
  };
  if (!dialog.Title().empty()) frame->Body().Children().Append(DialogText(dialog.Title(), true));
  // The message scrolls inside the box when the window has no room for all of it (a long server
  // message), so the buttons stay in view.
  frame->AddScrollingText(dialog.Content());
  auto row = frame->AddButtonRow();
  auto commands = dialog.ShownCommands();
  std::shared_ptr<Button> focus;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    auto button = std::make_shared<Button>(commands[i]->Label());
    button->SetPadding({8, 0, 8, 0});
    button->SetMargin({8, 0, 0, 0});
    button->Click.Add([finish, i](const std::any&, const RoutedEventArgs&) mutable {
      finish(MessageDialogAnswer::Command(i));
    });
    row->Children().Append(button);
    if (i == dialog.DefaultCommandIndex() || !focus) focus = button;
  }
  frame->Card().KeyDown.Add([finish](const std::any&, KeyRoutedEventArgs& e) mutable {
    if (e.Handled) return;
    // The arrows move between the buttons as Tab and Shift+Tab do.
    if (e.Key == VirtualKey::Left || e.Key == VirtualKey::Up || e.Key == VirtualKey::Right || e.Key == VirtualKey::Down) {
      if (auto window = Window::Current())
        e.Handled = window->MoveFocus(e.Key == VirtualKey::Right || e.Key == VirtualKey::Down);
      return;
    }
    if (e.Key != VirtualKey::Escape) return;
    e.Handled = true;
    finish(MessageDialogAnswer::Dismiss());
  });
  frame->Open(focus.get());
  auto task = answer.GetTask();
  auto result = co_await task;
  co_return result;
}

}  // namespace tarvolin::platform::ui::dialogs
