// Asks for a new password typed twice, before an archive is created with one. Only a pair that passes
// every rule (both filled in, equal, 3 to 15 characters from the allowed set) is accepted; otherwise
// the reason is shown in ErrorDetailsText and the dialog stays open for a correction. The second
// button closes it without any check. The accepted password is read from InputText afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/InputDialogBase.h"
#include "workflow/dialogs/IInputPasswordDialog.h"

namespace tarvolin::ui {

class InputPasswordDialog : public InputDialogBase, public workflow::IInputPasswordDialog {
 public:
  static constexpr const char* DefaultStyleKeyName = "Tarvolin.InputPasswordDialog";
  /// The allowed passwords: 3 to 15 characters, each an ASCII letter or digit or one of the symbols
  /// listed ("№" among them).
  static constexpr const char* PasswordPattern = "^[a-zA-Z0-9_!@#;$%&^*()_\\+\\-=:\u2116.,?<>\\\\\\[\\]{}]{3,15}$";

  InputPasswordDialog();
  ~InputPasswordDialog() override;

  static const DependencyProperty* ErrorDetailsTextProperty();
  std::string ErrorDetailsText() const { return Get<std::string>(ErrorDetailsTextProperty()); }
  void SetErrorDetailsText(std::string value) { Set(ErrorDetailsTextProperty(), std::move(value)); }

  /// Shows the dialog with its two buttons and completes with the label pressed (the primary one
  /// only with a valid password), or with CancelButton on a dismissal. Fails with
  /// InvalidOperationException while shown, or when there is no panel to show it in. UI thread.
  platform::async::Task<std::string> ShowAsync(std::string title, std::string text, std::string primaryButton,
                                               std::string secondaryButton) override;
  std::string InputText() const override { return InputDialogBase::InputText(); }
  void PressCancelButton() override { InputDialogBase::PressCancelButton(); }

  /// Checks a password and its confirmation; on refusal `errorText` receives the reason.
  static bool CheckPassword(const std::string& password, const std::string& confirmation, std::string& errorText);

 protected:
  std::vector<std::shared_ptr<platform::ui::PasswordBox>> InputBoxes() const override {
    return {_passwordBox, _secondPasswordBox};
  }
  void OnButtonClick(const std::string& label) override;
  void OnTemplatePartsReady() override;

 private:
  void DetachBoxes();

  std::shared_ptr<platform::ui::PasswordBox> _passwordBox;
  std::shared_ptr<platform::ui::PasswordBox> _secondPasswordBox;
  std::string secondaryLabel;
  platform::EventToken firstKeyUpToken_ = 0;
  platform::EventToken secondKeyUpToken_ = 0;
};

}  // namespace tarvolin::ui
