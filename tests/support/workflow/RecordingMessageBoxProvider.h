// For tests: message boxes shown to nobody. Records each one; a box completes at once with the
// scripted choice (the button of that name), else with the last button, as a dismissed box does.
// After HoldOpen(), a box with buttons and no scripted choice stays open until the test presses one of
// its buttons (Press) or closes it without a choice (Dismiss: no button's action runs, as with Esc).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "workflow/dialogs/IMessageBoxProvider.h"

namespace tarvolin::testing {

class RecordingMessageBoxProvider final : public workflow::IMessageBoxProvider {
 public:
  struct Shown {
    std::string Message;
    std::string Title;
    std::vector<std::string> Buttons;
  };

  platform::async::Task<> ShowAsync(std::string message) override {
    shown_.push_back({std::move(message), {}, {}});
    return Done();
  }
  platform::async::Task<> ShowAsync(std::string message, std::string title) override {
    shown_.push_back({std::move(message), std::move(title), {}});
    return Done();
  }
  platform::async::Task<std::shared_ptr<workflow::CustomButton>> ShowAsync(
      std::string message, std::string title, std::vector<std::shared_ptr<workflow::CustomButton>> buttons) override {
    Shown shown{std::move(message), std::move(title), {}};
    for (const auto& button : buttons) shown.Buttons.push_back(button ? button->Name : std::string());
    shown_.push_back(shown);
    std::shared_ptr<workflow::CustomButton> chosen = buttons.empty() ? nullptr : buttons.back();
    if (choices_.empty() && holdOpen_) {
      pending_.push_back({std::move(buttons), {}});
      return pending_.back().answer.GetTask();
    }
    if (!choices_.empty()) {
      for (const auto& button : buttons)
        if (button && button->Name == choices_.front()) chosen = button;
      choices_.pop_front();
    }
    if (chosen && chosen->Action) chosen->Action();
    platform::async::TaskCompletionSource<std::shared_ptr<workflow::CustomButton>> answer;
    answer.TrySetResult(chosen);
    return answer.GetTask();
  }

  /// The next box with buttons picks the button named `name`.
  void Choose(std::string name) { choices_.push_back(std::move(name)); }
  /// From now on, boxes without a scripted choice wait for Press or Dismiss.
  void HoldOpen() { holdOpen_ = true; }
  /// Boxes waiting for an answer.
  std::size_t OpenCount() const { return pending_.size(); }
  /// Presses the button named `name` of the oldest open box (its action runs); false when there is
  /// no open box or it has no such button (the box then stays open).
  bool Press(const std::string& name) {
    if (pending_.empty()) return false;
    auto& open = pending_.front();
    std::shared_ptr<workflow::CustomButton> chosen;
    for (const auto& button : open.buttons)
      if (button && button->Name == name) chosen = button;
    if (!chosen) return false;
    auto answer = open.answer;
    pending_.pop_front();
    if (chosen->Action) chosen->Action();
    answer.TrySetResult(chosen);
    return true;
  }
  /// Closes the oldest open box without a choice: it completes with its last button, whose action
  /// does not run.
  bool Dismiss() {
    if (pending_.empty()) return false;
    auto open = std::move(pending_.front());
    pending_.pop_front();
    open.answer.TrySetResult(open.buttons.empty() ? nullptr : open.buttons.back());
    return true;
  }
  const std::vector<Shown>& ShownBoxes() const { return shown_; }

 private:
  static platform::async::Task<> Done() {
    platform::async::TaskCompletionSource<void> done;
    done.TrySetResult();
    return done.GetTask();
  }

  struct Open {
    std::vector<std::shared_ptr<workflow::CustomButton>> buttons;
    platform::async::TaskCompletionSource<std::shared_ptr<workflow::CustomButton>> answer;
  };

  std::vector<Shown> shown_;
  std::deque<std::string> choices_;
  std::deque<Open> pending_;
  bool holdOpen_ = false;
};

}  // namespace tarvolin::testing
