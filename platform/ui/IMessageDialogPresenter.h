// What puts a message dialog in front of the user and reports the answer: the terminal presenter in
// the application, a scripted presenter in tests. It is handed the dialog to show and completes with
// the index of the chosen command, or with a dismissal (Escape, closing without a choice).
#pragma once

#include <cstddef>

#include "platform/async/Task.h"

namespace tarvolin::platform::ui {

class MessageDialog;

struct MessageDialogAnswer {
  bool Dismissed = true;
  std::size_t CommandIndex = 0;
  static MessageDialogAnswer Command(std::size_t index) { return {false, index}; }
  static MessageDialogAnswer Dismiss() { return {true, 0}; }
};

class IMessageDialogPresenter {
 public:
  virtual ~IMessageDialogPresenter() = default;
  /// Shows `dialog` (its commands as ShownCommands() lists them); completes when the user answered.
  /// Called on the UI thread; the dialog stays alive until the returned task completes.
  virtual async::Task<MessageDialogAnswer> ShowAsync(const MessageDialog& dialog) = 0;
};

}  // namespace tarvolin::platform::ui
