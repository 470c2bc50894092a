// The user of the view models' dialogs, scripted: the password, new-password and notice dialogs the
// view models ask the factory for are bound to these, which record what was shown and answer the way
// the test says (at once, or later when the test answers a dialog still on screen). Message boxes go
// to a scripted provider that records them and answers with the named button.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "workflow/dialogs/IInputDialog.h"
#include "workflow/dialogs/IInputPasswordDialog.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/dialogs/INotificationDialog.h"

namespace tarvolin::testing {

/// One dialog as the user saw it.
struct ShownDialog {
  std::string Kind;  // "password", "new-password", "notice", "message"
  std::string Title;
  std::string Text;
  std::vector<std::string> Buttons;
};

/// An answer: the label of the button pressed and the text typed.
struct DialogAnswer {
  std::string Label;
  std::string Text;
};

/// What the user does, shared by every dialog of a test (one at a time on the UI thread).
class DialogUser {
 public:
  static DialogUser& Current() {
    static DialogUser user;
    return user;
  }

  void Reset() {
    for (auto& pending : pending_) pending.source.TrySetResult(DialogAnswer{pending.cancelLabel, {}});
    pending_.clear();
    scripted_.clear();
    shown.clear();
  }

  /// The next dialog that shows is answered at once with `answer`.
  void Script(DialogAnswer answer) { scripted_.push_back(std::move(answer)); }
  /// Answers the oldest dialog still on screen.
  void Answer(DialogAnswer answer) {
    if (pending_.empty()) throw std::logic_error("No dialog is on screen.");
    auto pending = pending_.front();
    pending_.pop_front();
    pending.source.TrySetResult(std::move(answer));
  }
  std::size_t PendingCount() const { return pending_.size(); }

  /// Records `dialog`; a notice or a message with only an "Ok" (`confirmAtOnce`) is confirmed at once.
  platform::async::Task<DialogAnswer> Show(ShownDialog dialog, std::string cancelLabel,
                                           platform::async::TaskCompletionSource<DialogAnswer> source,
                                           bool confirmAtOnce = false) {
    shown.push_back(std::move(dialog));
    if (confirmAtOnce) {
      source.TrySetResult(DialogAnswer{cancelLabel, {}});
    } else if (!scripted_.empty()) {
      source.TrySetResult(scripted_.front());
      scripted_.pop_front();
    } else {
      pending_.push_back({source, std::move(cancelLabel)});
    }
    return source.GetTask();
  }

  /// The shown dialogs of one kind.
  std::vector<ShownDialog> Shown(const std::string& kind) const {
    std::vector<ShownDialog> out;
    for (const auto& d : shown)
      if (d.Kind == kind) out.push_back(d);
    return out;
  }

  std::vector<ShownDialog> shown;

 private:
  struct Pending {
    platform::async::TaskCompletionSource<DialogAnswer> source;
    std::string cancelLabel;
  };
  std::deque<Pending> pending_;
  std::deque<DialogAnswer> scripted_;
};

class ScriptedInputDialog : public workflow::IInputDialog {
 public:
  platform::async::Task<std::string> ShowAsync(std::string title, std::string text,
                                               std::vector<std::string> buttonTexts) override {
    source_ = {};
    auto cancel = buttonTexts.empty() ? std::string() : buttonTexts.back();
    auto shown = DialogUser::Current().Show({"password", title, text, buttonTexts}, cancel, source_);
    auto answer = co_await shown;
    inputText_ = answer.Text;
    co_return answer.Label;
  }
  std::string InputText() const override { return inputText_; }
  void PressCancelButton() override { source_.TrySetResult(DialogAnswer{"", {}}); }

 private:
  platform::async::TaskCompletionSource<DialogAnswer> source_;
  std::string inputText_;
};

class ScriptedPasswordDialog : public workflow::IInputPasswordDialog {
 public:
  platform::async::Task<std::string> ShowAsync(std::string title, std::string text, std::string primaryButton,
                                               std::string secondaryButton) override {
    source_ = {};
    auto shown =
        DialogUser::Current().Show({"new-password", title, text, {primaryButton, secondaryButton}}, secondaryButton, source_);
    auto answer = co_await shown;
    if (answer.Label == primaryButton) inputText_ = answer.Text;
    co_return answer.Label;
  }
  std::string InputText() const override { return inputText_; }
  void PressCancelButton() override { source_.TrySetResult(DialogAnswer{"", {}}); }

 private:
  platform::async::TaskCompletionSource<DialogAnswer> source_;
  std::string inputText_;
};

class ScriptedNotificationDialog : public workflow::INotificationDialog {
 public:
  platform::async::Task<> ShowAsync(std::string title, std::string text, std::string buttonText) override {
    platform::async::TaskCompletionSource<DialogAnswer> source;
    auto shown = DialogUser::Current().Show({"notice", title, text, {buttonText}}, buttonText, source, true);
    co_await shown;
  }
};

class ScriptedMessageBoxProvider : public workflow::IMessageBoxProvider {
 public:
  platform::async::Task<> ShowAsync(std::string message) override {
    platform::async::TaskCompletionSource<DialogAnswer> source;
    auto shown = DialogUser::Current().Show({"message", "", message, {}}, "", source, true);
    co_await shown;
  }
  platform::async::Task<> ShowAsync(std::string message, std::string title) override {
    platform::async::TaskCompletionSource<DialogAnswer> source;
    auto shown = DialogUser::Current().Show({"message", title, message, {}}, "", source, true);
    co_await shown;
  }
  platform::async::Task<std::shared_ptr<workflow::CustomButton>> ShowAsync(
      std::string message, std::string title, std::vector<std::shared_ptr<workflow::CustomButton>> buttons) override {
    std::vector<std::string> names;
    for (const auto& b : buttons) names.push_back(b->Name);
    platform::async::TaskCompletionSource<DialogAnswer> source;
    auto shown = DialogUser::Current().Show({"message", title, message, names}, names.empty() ? "" : names.back(), source);
    auto answer = co_await shown;
    for (const auto& b : buttons)
      if (b->Name == answer.Label) co_return b;
    co_return buttons.empty() ? nullptr : buttons.back();  // a dismissed box counts as its last button
  }
};

}  // namespace tarvolin::testing
