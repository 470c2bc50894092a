// For tests: message boxes shown to nobody. Records each one; a box completes at once with the
// scripted choice (the button of that name), else with the last button, as a dismissed box does.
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
  const std::vector<Shown>& ShownBoxes() const { return shown_; }

 private:
  static platform::async::Task<> Done() {
    platform::async::TaskCompletionSource<void> done;
    done.TrySetResult();
    return done.GetTask();
  }

  std::vector<Shown> shown_;
  std::deque<std::string> choices_;
};

}  // namespace tarvolin::testing
