/*
 * Holds the rules a new password has to pass and ties them to the primary button. ShowAsync hands
 * the labels to ShowCoreAsync; a click then reaches OnButtonClick, which reads both boxes and lets
 * CheckPassword decide between a reason in ErrorDetailsText and a stored InputText followed by
 * Complete. The boxes come from the template, so OnTemplatePartsReady has to find them before a
 * password can be accepted. The length limits count code points, not UTF-8 bytes.
 */
#include "ui/dialogs/InputPasswordDialog.h"

#include <cstdint>
#include <string_view>

#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/dialogs/detail/DialogLook.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::ui {

using namespace platform::ui;
using workflow::PackingPageResources;

namespace {

// The password as code points; a byte that does not start a well-formed UTF-8 sequence stands for
// itself and later fails the symbol test, so malformed input is refused rather than misread.
std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length; 0 marks a byte that cannot start a sequence.
    // For "№", bytes E2 84 96, 0xE2 >> 4 is 0xE, so the length is 3 and the point grows from 0x2
    // over 0x84 to 0x2116.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // The bounds test keeps a sequence cut off by the end of the text out of the loop, which would
    // otherwise read past it.
    bool wellFormed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) wellFormed = false;
      point = (point << 6) | (next & 0x3F);
    }
    if (!wellFormed) {
      // U+FFFD is outside the set IsAllowed accepts. Only one byte is skipped, so each
      // continuation byte left behind adds an entry of its own.
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

// The character class of PasswordPattern.
bool IsAllowed(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  if (c == U'\u2116') return true;  // №
  return std::u32string_view(U"_!@#;$%&^*()+-=:.,?<>\\[]{}").find(c) != std::u32string_view::npos;
}

}  // namespace

namespace {
const platform::ui::markup::XamlRegistration<InputPasswordDialog> inputPasswordDialogType(
    "Tarvolin.InputPasswordDialog", [](auto& t) {
      t.Base("Tarvolin.InputDialogBase").Properties({&InputPasswordDialog::ErrorDetailsTextProperty});
    });
}  // namespace

const DependencyProperty* InputPasswordDialog::ErrorDetailsTextProperty() {
  static auto p = DependencyProperty::Register<std::string, InputPasswordDialog>("ErrorDetailsText", "");
  return p;
}

InputPasswordDialog::InputPasswordDialog() : InputDialogBase(detail::WithDialogLooks(DefaultStyleKeyName)) {}

// The KeyUp handlers capture a bare this, so they must be gone before the dialog is, in case a box
// outlives it.
InputPasswordDialog::~InputPasswordDialog() { DetachBoxes(); }

platform::async::Task<std::string> InputPasswordDialog::ShowAsync(std::string title, std::string text,
                                                                  std::string primaryButton,
                                                                  std::string secondaryButton) {
  // The secondary label goes last because a dismissal without CancelButton completes with the last
  // label.
  std::vector<std::string> labels{primaryButton, secondaryButton};
  return ShowCoreAsync(std::move(title), std::move(text), std::move(labels),
                       [this, primaryButton, secondaryButton] {
                         // Assigned only once the show is accepted: a refused call must not change
                         // the label OnButtonClick compares with while another show is running.
                         primaryLabel = primaryButton;
                         secondaryLabel = secondaryButton;
                         // A new show starts without the reason the previous one refused a password.
                         SetErrorDetailsText("");
                       });
}

void InputPasswordDialog::OnTemplatePartsReady() {
  // Must come before the lookups, which overwrite the only pointers to the boxes of an earlier
  // template.
  DetachBoxes();
  _passwordBox = std::dynamic_pointer_cast<PasswordBox>(GetTemplateChild("InputTextBox"));
  _secondPasswordBox = std::dynamic_pointer_cast<PasswordBox>(GetTemplateChild("InputSecondTextBox"));
  // Enter and Escape in either box move the focus as in the one-box dialog. InputText is left alone
  // while typing: it holds an accepted password only.
  if (_passwordBox)
    firstKeyUpToken_ =
        _passwordBox->KeyUp.Add([this](const std::any&, KeyRoutedEventArgs& args) { OnInputBoxKeyUp(args); });
  if (_secondPasswordBox)
    secondKeyUpToken_ = _secondPasswordBox->KeyUp.Add(
        [this](const std::any&, KeyRoutedEventArgs& args) { OnInputBoxKeyUp(args); });
}

void InputPasswordDialog::DetachBoxes() {
  if (_passwordBox) _passwordBox->KeyUp.Remove(firstKeyUpToken_);
  if (_secondPasswordBox) _secondPasswordBox->KeyUp.Remove(secondKeyUpToken_);
}

void InputPasswordDialog::OnButtonClick(const std::string& label) {
  // The label alone tells the buttons apart. A box the template lacks reads as empty, so the check
  // refuses it. A refusal returns without Complete, which leaves the show pending.
  if (label == primaryLabel) {
    std::string errorText;
    auto password = _passwordBox ? _passwordBox->Password() : std::string();
    auto confirmation = _secondPasswordBox ? _secondPasswordBox->Password() : std::string();
    if (!CheckPassword(password, confirmation, errorText)) {
      SetErrorDetailsText(errorText);
      return;
    }
    // Stored before Complete, so whoever waits for the show finds the password in place.
    SetInputText(password);
  }
  Complete(label);
}

bool InputPasswordDialog::CheckPassword(const std::string& password, const std::string& confirmation,
                                        std::string& errorText) {
  // The first broken rule decides the reason, so a mismatch is reported before the length or a bad
  // symbol.
  if (password.empty() || confirmation.empty()) {
    errorText = PackingPageResources::PasswordIsEmptyText();
    return false;
  }
  if (password != confirmation) {
    errorText = PackingPageResources::PasswordDontMatchText();
    return false;
  }
  auto points = CodePoints(password);
  // "№№" takes 6 bytes but is 2 points, hence too short; "№№№" passes with 3.
  if (points.size() <= 2) {
    errorText = PackingPageResources::PasswordIsShortText();
    return false;
  }
  if (points.size() >= 16) {
    errorText = PackingPageResources::PasswordIsLongText();
    return false;
  }
  for (char32_t c : points) {
    if (!IsAllowed(c)) {
      errorText = PackingPageResources::PasswordHasBadSymbolsText();
      return false;
    }
  }
  return true;
}

}  // namespace tarvolin::ui
