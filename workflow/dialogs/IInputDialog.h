// The dialog a view model asks an archive's password with: a title, a message, one masked input box
// and one button per label. The user interface provides it (bound in the factory, a new dialog per
// request); the view models only show it, read the typed text and cancel it when their page is left.
#pragma once

#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::workflow {

class IInputDialog {
 public:
  virtual ~IInputDialog() = default;
  /// Shows the dialog and completes with the label of the button pressed, or with the cancel label
  /// when it was dismissed or cancelled. UI thread; completes on the UI thread.
  virtual platform::async::Task<std::string> ShowAsync(std::string title, std::string text,
                                                       std::vector<std::string> buttonTexts) = 0;
  /// The text typed into the box (empty when nothing was typed).
  virtual std::string InputText() const = 0;
  /// Completes a show in progress as a dismissal; nothing when none is in progress. UI thread.
  virtual void PressCancelButton() = 0;
};

}  // namespace tarvolin::workflow
