// The dialog a view model asks a new archive's password with: the password typed twice and checked
// before it is accepted. The user interface provides it (bound in the factory, a new dialog per
// request).
#pragma once

#include <string>

#include "platform/async/Task.h"

namespace tarvolin::workflow {

class IInputPasswordDialog {
 public:
  virtual ~IInputPasswordDialog() = default;
  /// Shows the dialog and completes with the label of the button pressed (the primary one only with
  /// an accepted password), or with the secondary label on a dismissal. UI thread.
  virtual platform::async::Task<std::string> ShowAsync(std::string title, std::string text,
                                                       std::string primaryButton, std::string secondaryButton) = 0;
  /// The accepted password; empty until one was accepted.
  virtual std::string InputText() const = 0;
  /// Completes a show in progress as a dismissal; nothing when none is in progress. UI thread.
  virtual void PressCancelButton() = 0;
};

}  // namespace tarvolin::workflow
