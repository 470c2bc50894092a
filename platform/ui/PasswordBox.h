// A masked text input: shows PasswordChar for each character. The presenter types into it with
// InsertText at the caret; Left, Right, Home and End move the caret, Back and Delete delete around it.
// A password set from outside puts the caret at its end. Every change raises PasswordChanged at once.
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Control.h"
#include "platform/ui/detail/TextEditing.h"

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

  /// Types `text` at the caret in place of the selection, as far as MaxLength allows.
  void InsertText(const std::string& text);
  /// Where the caret stands, in characters from the start.
  int CaretIndex() const { return static_cast<int>(selection_.Caret()); }
  /// The selection over the mask, in characters from the start (Shift with the arrows, Ctrl+A).
  int SelectionStart() const { return static_cast<int>(selection_.Start); }
  int SelectionLength() const { return static_cast<int>(selection_.Length); }
  void SelectAll();
  /// What the box shows: one PasswordChar per character.
  std::string MaskedText() const;

  /// Raised on the UI thread after Password changed, with the box (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> PasswordChanged;

 protected:
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnTextInput(TextInputRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;

 private:
  void SetEditedPassword(std::string password, detail::TextSelection selection);

  detail::TextSelection selection_;
  bool editing_ = false;
};

}  // namespace tarvolin::platform::ui
