// A masked text input: shows PasswordChar for each character. The presenter types into it with
// InsertText and Back deletes the last character; every change raises PasswordChanged at once.
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Control.h"

namespace tarvolin::platform::ui {

class PasswordBox : public Control {
 public:
  PasswordBox() = default;
  static const DependencyProperty* PasswordProperty();
  static const DependencyProperty* PasswordCharProperty();
  static const DependencyProperty* PlaceholderTextProperty();
  static const DependencyProperty* MaxLengthProperty();

  std::string Password() const { return Get<std::string>(PasswordProperty()); }
  void SetPassword(std::string value) { Set(PasswordProperty(), std::move(value)); }
  std::string PasswordChar() const { return Get<std::string>(PasswordCharProperty()); }
  void SetPasswordChar(std::string value) { Set(PasswordCharProperty(), std::move(value)); }
  std::string PlaceholderText() const { return Get<std::string>(PlaceholderTextProperty()); }
  void SetPlaceholderText(std::string value) { Set(PlaceholderTextProperty(), std::move(value)); }
  int MaxLength() const { return Get<int>(MaxLengthProperty()); }
  void SetMaxLength(int value) { Set(MaxLengthProperty(), value); }

  /// Types `text` at the end, as far as MaxLength allows.
  void InsertText(const std::string& text);
  /// What the box shows: one PasswordChar per character.
  std::string MaskedText() const;

  /// Raised on the UI thread after Password changed, with the box (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> PasswordChanged;

 protected:
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnTextInput(TextInputRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;
};

}  // namespace tarvolin::platform::ui
