/*
 * Keeps one masked box and the inherited InputText in step, and holds back the accept button while
 * the box is blank. The base class runs showing and closing, and calls in here when the template
 * parts are ready and when a button is clicked. The box's handlers copy its text into InputText,
 * which is what callers read after the answer.
 */
#include "ui/dialogs/InputDialog.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/dialogs/detail/DialogLook.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {

const platform::ui::markup::XamlRegistration<InputDialog> inputDialogType("Tarvolin.InputDialog", [](auto& t) {
  t.Base("Tarvolin.InputDialogBase");
});

bool IsBlank(const std::string& text) { return platform::IsBlankText(text); }

}  // namespace

InputDialog::InputDialog() : InputDialogBase(detail::WithDialogLooks(DefaultStyleKeyName)) {}

InputDialog::~InputDialog() { DetachInputBox(); }

platform::async::Task<std::string> InputDialog::ShowAsync(std::string title, std::string text,
                                                          std::vector<std::string> buttonTexts) {
  // Copied before buttonTexts is moved away. The callback stores it only once the base has
  // accepted the show, so a refused one keeps the old primaryLabel.
  auto first =
      buttonTexts.empty() ? std::optional<std::string>() : std::optional<std::string>(buttonTexts.front());
  return ShowCoreAsync(std::move(title), std::move(text), std::move(buttonTexts), [this, first] {
    if (first) primaryLabel = *first;
  });
}

void InputDialog::OnTemplatePartsReady() {
  DetachInputBox();
  _inputPasswordBox = std::dynamic_pointer_cast<PasswordBox>(GetTemplateChild("InputTextBox"));
  if (!_inputPasswordBox) return;
  passwordChangedToken_ = _inputPasswordBox->PasswordChanged.Add(
      [this](const std::any&, const RoutedEventArgs&) { SetInputText(_inputPasswordBox->Password()); });
  keyUpToken_ = _inputPasswordBox->KeyUp.Add([this](const std::any&, KeyRoutedEventArgs& args) {
    SetInputText(_inputPasswordBox->Password());
    OnInputBoxKeyUp(args);
  });
  // Text set before the template existed reaches the box here.
  _inputPasswordBox->SetPassword(InputText());
}

void InputDialog::DetachInputBox() {
  if (!_inputPasswordBox) return;
  _inputPasswordBox->PasswordChanged.Remove(passwordChangedToken_);
  _inputPasswordBox->KeyUp.Remove(keyUpToken_);
}

void InputDialog::OnButtonClick(const std::string& label) {
  // A missing box counts as blank; other labels complete whatever was typed.
  if (label == primaryLabel && (!_inputPasswordBox || IsBlank(_inputPasswordBox->Password()))) {
    if (_textTextBlock) _textTextBlock->SetText(workflow::PackingPageResources::PasswordIsEmptyText());
    return;
  }
  Complete(label);
}

}  // namespace tarvolin::ui
