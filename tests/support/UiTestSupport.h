// A test's user interface: the UI thread of AsyncTestSupport (manual clock, dispatcher), a fresh window
// of a chosen size as Window::Current(), and a scripted message-dialog presenter standing in for the
// user. Everything is put back when the scope ends.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Window.h"
#include "tests/support/AsyncTestSupport.h"

namespace tarvolin::testing {

/// Shows message dialogs to nobody: records each one and lets the test answer it.
class ScriptedDialogPresenter : public platform::ui::IMessageDialogPresenter {
 public:
  struct Shown {
    std::string Title;
    std::string Content;
    std::vector<std::string> Labels;
    std::uint32_t DefaultCommandIndex = 0;
    std::uint32_t CancelCommandIndex = 0;
  };

  platform::async::Task<platform::ui::MessageDialogAnswer> ShowAsync(const platform::ui::MessageDialog& dialog) override {
    Shown shown{dialog.Title(), dialog.Content(), {}, dialog.DefaultCommandIndex(), dialog.CancelCommandIndex()};
    for (auto& command : dialog.ShownCommands()) shown.Labels.push_back(command->Label());
    shown_.push_back(shown);
    platform::async::TaskCompletionSource<platform::ui::MessageDialogAnswer> answer;
    if (!scripted_.empty()) {
      answer.TrySetResult(scripted_.front());
      scripted_.pop_front();
    } else {
      pending_.push_back(answer);
    }
    return answer.GetTask();
  }

  /// Answers the next dialog at once, when it shows.
  void Script(platform::ui::MessageDialogAnswer answer) { scripted_.push_back(answer); }
  /// Answers the oldest dialog still on screen with the command at `index`.
  void Choose(std::size_t index) { Answer(platform::ui::MessageDialogAnswer::Command(index)); }
  /// Dismisses the oldest dialog still on screen.
  void Dismiss() { Answer(platform::ui::MessageDialogAnswer::Dismiss()); }
  std::size_t PendingCount() const { return pending_.size(); }
  const std::vector<Shown>& ShownDialogs() const { return shown_; }

 private:
  void Answer(platform::ui::MessageDialogAnswer answer) {
    if (pending_.empty()) throw std::logic_error("No message dialog is on screen.");
    auto source = pending_.front();
    pending_.pop_front();
    source.TrySetResult(answer);
  }

  std::deque<platform::async::TaskCompletionSource<platform::ui::MessageDialogAnswer>> pending_;
  std::deque<platform::ui::MessageDialogAnswer> scripted_;
  std::vector<Shown> shown_;
};

class UiTestScope : public UiThreadScope {
 public:
  explicit UiTestScope(platform::ui::Size size = {1280, 720})
      : window(std::make_shared<platform::ui::Window>(size)),
        presenter(std::make_shared<ScriptedDialogPresenter>()) {
    platform::ui::Window::SetCurrent(window);
    platform::ui::MessageDialog::SetPresenter(presenter);
  }
  ~UiTestScope() {
    // Dialogs left on screen are dismissed so the next test starts with none showing.
    while (presenter->PendingCount() > 0) presenter->Dismiss();
    platform::ui::MessageDialog::SetPresenter(nullptr);
    platform::ui::Window::SetCurrent(nullptr);
  }

  /// Runs the dispatcher (and with it any scheduled layout pass) until nothing is left to do.
  void Pump() { dispatcher->RunPending(); }

  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<ScriptedDialogPresenter> presenter;
};

/// The named part of a control's template or content, as `T`; a missing part fails the test.
template <typename T>
std::shared_ptr<T> Part(platform::ui::FrameworkElement& control, const char* name) {
  auto part = std::dynamic_pointer_cast<T>(control.FindName(name));
  EXPECT_NE(part, nullptr) << name;
  return part;
}

}  // namespace tarvolin::testing
