/*
 * Turns typed text and editing keys into new values of Text and a selection counted in code
 * points. Typed characters pass through OnTextInput and InsertText, keys through OnKeyDown, and
 * edits from both end in SetEditedText. That method holds editing_ up while it writes the
 * property, so OnPropertyChanged can tell an edit from a text set by other code and leaves the
 * caret to the edit. Positions become byte offsets only where the string itself is cut.
 */
#include "platform/ui/TextBox.h"

#include "platform/ui/detail/TextEditing.h"

namespace tarvolin::platform::ui {

using namespace detail;

const DependencyProperty* TextBox::TextProperty() {
  static auto p = DependencyProperty::Register<std::string, TextBox>("Text", std::string(),
                                                                     PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBox::PlaceholderTextProperty() {
  static auto p = DependencyProperty::Register<std::string, TextBox>("PlaceholderText", std::string(),
                                                                     PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBox::IsReadOnlyProperty() {
  static auto p =
      DependencyProperty::Register<bool, TextBox>("IsReadOnly", false, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* TextBox::MaxLengthProperty() {
  static auto p = DependencyProperty::Register<int, TextBox>("MaxLength", 0);
  return p;
}
const DependencyProperty* TextBox::AcceptsReturnProperty() {
  static auto p =
      DependencyProperty::Register<bool, TextBox>("AcceptsReturn", false, PropertyEffects::AffectsMeasure);
  return p;
}

// With "abcd" and a selection of 2 from 1, inserting "xy" gives "axyd" and puts the caret at 3.
void TextBox::InsertText(const std::string& text) {
  if (IsReadOnly()) return;
  auto current = Text();
  auto selection = selection_;
  DeleteSelection(current, selection);
  // The limit is applied after the selection is gone, so replaced characters make room for new
  // ones.
  auto admitted = Admit(current, text, MaxLength());
  // Nothing admitted over an empty selection changes nothing. With a selection the method goes on,
  // and the edit is then a plain deletion.
  if (admitted.empty() && selection_.Length == 0) return;
  current.insert(ByteOffset(current, selection.Start), admitted);
  SetEditedText(std::move(current), {selection.Start + CodePointCount(admitted), 0});
}

void TextBox::Select(int start, int length) {
  auto count = CodePointCount(Text());
  // In a text of 5 characters, Select(3, 10) selects 2 from 3. Because from never exceeds count,
  // the unsigned subtraction for the length cannot wrap.
  auto from = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, start)), count);
  auto size = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, length)), count - from);
  if (selection_.Start == from && selection_.Length == size) return;
  selection_ = {from, size};
  InvalidateRender();
}

void TextBox::SelectAll() { Select(0, static_cast<int>(CodePointCount(Text()))); }

std::string TextBox::SelectedText() const {
  auto text = Text();
  auto from = ByteOffset(text, selection_.Start);
  return text.substr(from, ByteOffset(text, selection_.End()) - from);
}

void TextBox::SetEditedText(std::string text, TextSelection selection) {
  editing_ = true;
  try {
    SetText(std::move(text));
  } catch (...) {
    // A flag left up would make later texts from outside keep a stale caret.
    editing_ = false;
    throw;
  }
  editing_ = false;
  // A TextChanged handler may have changed the text again.
  auto count = CodePointCount(Text());
  selection.Start = std::min(selection.Start, count);
  selection.Length = std::min(selection.Length, count - selection.Start);
  selection_ = selection;
  InvalidateRender();
}

void TextBox::OnTextInput(TextInputRoutedEventArgs& args) {
  if (IsReadOnly()) return;
  auto text = WithoutControlCharacters(args.Text, AcceptsReturn());
  if (!text.empty()) InsertText(text);
  // Input that held only control characters also counts as handled, which keeps the class handlers
  // of ancestors from acting on it.
  args.Handled = true;
}

void TextBox::OnKeyDown(KeyRoutedEventArgs& args) {
  if (args.Key == VirtualKey::Enter) {
    if (AcceptsReturn() && !IsReadOnly()) {
      InsertText("\n");
      args.Handled = true;
    }
    // An Enter that is not taken stays unhandled, so an ancestor can still react to it.
    return;
  }
  auto text = Text();
  auto selection = selection_;
  bool edits = args.Key == VirtualKey::Back || args.Key == VirtualKey::Delete;
  // Only the deleting keys stop here; caret movement and selection go on working in a read-only
  // box.
  if (edits && IsReadOnly()) return;
  if (!EditWithKey(args.Key, args.Modifiers, text, selection)) return;
  if (edits) {
    SetEditedText(std::move(text), selection);
  } else if (selection.Start != selection_.Start || selection.Length != selection_.Length ||
             selection.CaretAtStart != selection_.CaretAtStart) {
    selection_ = selection;
    InvalidateRender();
  }
  args.Handled = true;
}

void TextBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  Control::OnPropertyChanged(args);
  if (args.Property == TextProperty()) {
    // Text from outside (code, a binding): the caret goes to its end.
    if (!editing_) selection_ = {CodePointCount(Text()), 0};
    RoutedEventArgs changed(this);
    TextChanged.Invoke(SenderOf(this), changed);
  }
}

Size TextBox::MeasureOverride(Size available) {
  if (Template()) return Control::MeasureOverride(available);
  auto text = Text().empty() ? PlaceholderText() : Text();
  return BoxSize(text, FontSize(), Padding(), BorderThickness(), render::MeasurerOf(this));
}

}  // namespace tarvolin::platform::ui
