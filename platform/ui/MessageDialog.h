// A modal message with a title, a text and up to a few commands. Only one message dialog can be on
// screen: ShowAsync while another one shows fails with UnauthorizedAccessException (access denied),
// which callers that queue dialogs retry. A dialog without commands shows a single "Close" command of
// its own. The presenter set with SetPresenter does the showing.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/ui/IMessageDialogPresenter.h"
#include "platform/ui/IUICommand.h"

namespace tarvolin::platform::ui {

enum class MessageDialogOptions { None = 0, AcceptUserInputAfterDelay = 1 };

class MessageDialog {
 public:
  static constexpr std::uint32_t NoCommandIndex = std::numeric_limits<std::uint32_t>::max();

  explicit MessageDialog(std::string content, std::string title = {})
      : content_(std::move(content)), title_(std::move(title)) {}

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Content() const { return content_; }
  void SetContent(std::string content) { content_ = std::move(content); }
  std::vector<std::shared_ptr<IUICommand>>& Commands() { return commands_; }
  const std::vector<std::shared_ptr<IUICommand>>& Commands() const { return commands_; }
  /// The command Enter picks (0 by default).
  std::uint32_t DefaultCommandIndex() const { return defaultCommandIndex_; }
  void SetDefaultCommandIndex(std::uint32_t index) { defaultCommandIndex_ = index; }
  /// The command a dismissal picks; NoCommandIndex (the default) makes a dismissal answer nothing.
  std::uint32_t CancelCommandIndex() const { return cancelCommandIndex_; }
  void SetCancelCommandIndex(std::uint32_t index) { cancelCommandIndex_ = index; }
  MessageDialogOptions Options() const { return options_; }
  void SetOptions(MessageDialogOptions options) { options_ = options; }

  /// The commands the user sees: Commands(), or the dialog's own "Close" when there are none.
  std::vector<std::shared_ptr<IUICommand>> ShownCommands() const;

  /// Shows the dialog; completes with the chosen command (its handler has run), or null when the
  /// dialog was dismissed without one. Fails with UnauthorizedAccessException while another message
  /// dialog is shown, and with InvalidOperationException when no presenter is set.
  async::Task<std::shared_ptr<IUICommand>> ShowAsync();

  /// Whether a message dialog is on screen now.
  static bool IsShowing();
  static void SetPresenter(std::shared_ptr<IMessageDialogPresenter> presenter);
  static std::shared_ptr<IMessageDialogPresenter> Presenter();

 private:
  std::string content_;
  std::string title_;
  std::vector<std::shared_ptr<IUICommand>> commands_;
  std::uint32_t defaultCommandIndex_ = 0;
  std::uint32_t cancelCommandIndex_ = NoCommandIndex;
  MessageDialogOptions options_ = MessageDialogOptions::None;
};

}  // namespace tarvolin::platform::ui
