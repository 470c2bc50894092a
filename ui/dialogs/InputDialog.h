// The application's prompt for a secret text, such as the password of an encrypted archive: a title,
// a message, one masked input box and a button per label. It completes with the label of the button
// pressed; pressing the accept button (the first label) with an empty box only shows a warning. The
// typed text is read from InputText afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/InputDialogBase.h"
#include "workflow/dialogs/IInputDialog.h"

namespace tarvolin::ui {

class InputDialog : public InputDialogBase, public workflow::IInputDialog {
 public:
  static constexpr const char* DefaultStyleKeyName = "Tarvolin.InputDialog";

  InputDialog();
  ~InputDialog() override;

  /// Shows the dialog with one button per label and completes with the label pressed, or with
  /// CancelButton on a dismissal. Fails with InvalidOperationException while shown, or when there is
  /// no panel to show it in (nothing changes then). UI thread; completes on the UI thread.
  platform::async::Task<std::string> ShowAsync(std::string title, std::string text,
                                               std::vector<std::string> buttonTexts) override;
  std::string InputText() const override { return InputDialogBase::InputText(); }
  void PressCancelButton() override { InputDialogBase::PressCancelButton(); }

 protected:
  std::vector<std::shared_ptr<platform::ui::PasswordBox>> InputBoxes() const override { return {_inputPasswordBox}; }
  void OnButtonClick(const std::string& label) override;
  void OnTemplatePartsReady() override;

 private:
  void DetachInputBox();

  std::shared_ptr<platform::ui::PasswordBox> _inputPasswordBox;
  platform::EventToken passwordChangedToken_ = 0;
  platform::EventToken keyUpToken_ = 0;
};

}  // namespace tarvolin::ui
