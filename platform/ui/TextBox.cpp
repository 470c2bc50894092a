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

void TextBox::InsertText(const std::string& text) {
  if (IsReadOnly()) return;
  auto current = Text();
  auto admitted = Admit(current, text, MaxLength());
  if (!admitted.empty()) SetText(current + admitted);
}

void TextBox::OnTextInput(TextInputRoutedEventArgs& args) {
  if (IsReadOnly()) return;
  auto text = WithoutControlCharacters(args.Text, AcceptsReturn());
  if (!text.empty()) InsertText(text);
  args.Handled = true;
}

void TextBox::OnKeyDown(KeyRoutedEventArgs& args) {
  if (IsReadOnly()) return;
  if (args.Key == VirtualKey::Back) {
    auto text = Text();
    if (!text.empty()) {
      DropLastCodePoint(text);
      SetText(text);
    }
    args.Handled = true;
  } else if (args.Key == VirtualKey::Enter && AcceptsReturn()) {
    InsertText("\n");
    args.Handled = true;
  }
}

void TextBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  Control::OnPropertyChanged(args);
  if (args.Property == TextProperty()) {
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
