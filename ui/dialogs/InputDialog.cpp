#include "ui/dialogs/InputDialog.h"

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

// True when `text` holds nothing but white space, Unicode's included (no-break, em and ideographic
// spaces among them); text that isn't valid UTF-8 is not blank.
bool IsBlank(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? c : (c & (0xFF >> (length + 1)));
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    bool space = (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
                 code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
                 code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
    if (!space) return false;
    i += length;
  }
  return true;
}

}  // namespace

InputDialog::InputDialog() : InputDialogBase(detail::WithDialogLooks(DefaultStyleKeyName)) {}

InputDialog::~InputDialog() { DetachInputBox(); }

platform::async::Task<std::string> InputDialog::ShowAsync(std::string title, std::string text,
                                                          std::vector<std::string> buttonTexts) {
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
  _inputPasswordBox->SetPassword(InputText());
}

void InputDialog::DetachInputBox() {
  if (!_inputPasswordBox) return;
  _inputPasswordBox->PasswordChanged.Remove(passwordChangedToken_);
  _inputPasswordBox->KeyUp.Remove(keyUpToken_);
}

void InputDialog::OnButtonClick(const std::string& label) {
  if (label == primaryLabel && (!_inputPasswordBox || IsBlank(_inputPasswordBox->Password()))) {
    if (_textTextBlock) _textTextBlock->SetText(workflow::PackingPageResources::PasswordIsEmptyText());
    return;
  }
  Complete(label);
}

}  // namespace tarvolin::ui
