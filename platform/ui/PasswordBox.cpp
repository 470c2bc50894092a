/*
 * Edits a hidden password and shows a mask in its place. Typed text and keys are applied to local
 * copies of the password and selection; a changed password is then stored through
 * SetEditedPassword, and the property change raises PasswordChanged. The editing_ flag tells these
 * edits from a password set by other code, which moves the caret to the end. Selections count code
 * points, not bytes.
 */
#include "platform/ui/PasswordBox.h"

#include "platform/ui/detail/TextEditing.h"

namespace tarvolin::platform::ui {

using namespace detail;

const DependencyProperty* PasswordBox::PasswordProperty() {
  static auto p = DependencyProperty::Register<std::string, PasswordBox>("Password", std::string(),
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* PasswordBox::PasswordCharProperty() {
  static auto p = DependencyProperty::Register<std::string, PasswordBox>(
      "PasswordChar", std::string("\u25CF"), PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* PasswordBox::PlaceholderTextProperty() {
  static auto p = DependencyProperty::Register<std::string, PasswordBox>("PlaceholderText", std::string(),
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* PasswordBox::MaxLengthProperty() {
  // Only InsertText applies the limit; a password set directly is not shortened.
  static auto p = DependencyProperty::Register<int, PasswordBox>("MaxLength", 0);
  return p;
}

void PasswordBox::InsertText(const std::string& text) {
  auto current = Password();
  auto selection = selection_;
  DeleteSelection(current, selection);
  // The selection is deleted first, so its characters make room under MaxLength.
  auto admitted = Admit(current, text, MaxLength());
  // This tests the member, which still holds the selection from before the deletion: when nothing
  // is admitted, a selected range must still be removed.
  if (admitted.empty() && selection_.Length == 0) return;
  auto caret = std::min(selection.Start, CodePointCount(current));
  // Insertion needs a byte offset. With room enough, typing "XY" over "bc" in "abcd" gives "aXYd"
  // with the caret at 3.
  current.insert(ByteOffset(current, caret), admitted);
  SetEditedPassword(std::move(current), {caret + CodePointCount(admitted), 0});
}

void PasswordBox::SelectAll() {
  selection_ = {0, CodePointCount(Password())};
  InvalidateRender();
}

void PasswordBox::SetEditedPassword(std::string password, TextSelection selection) {
  editing_ = true;
  try {
    SetPassword(std::move(password));
  } catch (...) {
    // Left set, the flag would keep later outside changes from moving the caret.
    editing_ = false;
    throw;
  }
  editing_ = false;
  // The password is read again because a PasswordChanged handler may have replaced it: caret 5
  // becomes 3 if only three characters remain.
  selection_ = {std::min(selection.Caret(), CodePointCount(Password())), 0};
  InvalidateRender();
}

std::string PasswordBox::MaskedText() const {
  std::string masked;
  auto count = CodePointCount(Password());
  // Counting code points keeps the mask from showing byte lengths: "aé" is three bytes in UTF-8
  // but gets two marks.
  for (std::size_t i = 0; i < count; ++i) masked += PasswordChar();
  return masked;
}

void PasswordBox::OnTextInput(TextInputRoutedEventArgs& args) {
  auto text = WithoutControlCharacters(args.Text, false);
  if (!text.empty()) InsertText(text);
  args.Handled = true;
}

void PasswordBox::OnKeyDown(KeyRoutedEventArgs& args) {
  auto text = Password();
  auto selection = selection_;
  // The keys of a text box: the caret moves, Shift extends the selection over the mask, Ctrl+A
  // selects it all, and typing or deleting replaces what is selected.
  if (!EditWithKey(args.Key, args.Modifiers, text, selection)) return;
  if (args.Key == VirtualKey::Back || args.Key == VirtualKey::Delete) {
    SetEditedPassword(std::move(text), selection);
  } else {
    // Caret keys leave the password alone, so no PasswordChanged is raised.
    selection_ = selection;
    InvalidateRender();
  }
  args.Handled = true;
}

void PasswordBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  Control::OnPropertyChanged(args);
  if (args.Property == PasswordProperty()) {
    // Runs before the event, so handlers of an outside change already see the caret at the end and
    // no stale selection.
    if (!editing_) selection_ = {CodePointCount(Password()), 0};
    RoutedEventArgs changed(this);
    PasswordChanged.Invoke(SenderOf(this), changed);
  }
}

Size PasswordBox::MeasureOverride(Size available) {
  if (Template()) return Control::MeasureOverride(available);
  auto shown = Password().empty() ? PlaceholderText() : MaskedText();
  return BoxSize(shown, FontSize(), Padding(), BorderThickness(), render::MeasurerOf(this));
}

}  // namespace tarvolin::platform::ui
