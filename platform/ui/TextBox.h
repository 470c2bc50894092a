// A single- or multi-line text input. The presenter types into it with InsertText and Back deletes the
// last character; every change of Text raises TextChanged at once.
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Control.h"

namespace tarvolin::platform::ui {

class TextBox : public Control {
 public:
  TextBox() = default;
  static const DependencyProperty* TextProperty();
  static const DependencyProperty* PlaceholderTextProperty();
  static const DependencyProperty* IsReadOnlyProperty();
  static const DependencyProperty* MaxLengthProperty();
  static const DependencyProperty* AcceptsReturnProperty();

  std::string Text() const { return Get<std::string>(TextProperty()); }
  void SetText(std::string value) { Set(TextProperty(), std::move(value)); }
  std::string PlaceholderText() const { return Get<std::string>(PlaceholderTextProperty()); }
  void SetPlaceholderText(std::string value) { Set(PlaceholderTextProperty(), std::move(value)); }
  bool IsReadOnly() const { return Get<bool>(IsReadOnlyProperty()); }
  void SetIsReadOnly(bool value) { Set(IsReadOnlyProperty(), value); }
  /// 0 = no limit; counted in characters.
  int MaxLength() const { return Get<int>(MaxLengthProperty()); }
  void SetMaxLength(int value) { Set(MaxLengthProperty(), value); }
  bool AcceptsReturn() const { return Get<bool>(AcceptsReturnProperty()); }
  void SetAcceptsReturn(bool value) { Set(AcceptsReturnProperty(), value); }

  /// Types `text` at the end, as far as MaxLength allows (nothing when read-only).
  void InsertText(const std::string& text);

  /// Raised on the UI thread after Text changed, with the box (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> TextChanged;

 protected:
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnTextInput(TextInputRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;
};

}  // namespace tarvolin::platform::ui
