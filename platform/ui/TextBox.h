// A single- or multi-line text input with a caret and a selection. The presenter types into it with
// InsertText at the caret (replacing the selection); Left, Right, Home and End move the caret (with
// Shift they extend the selection), Ctrl+A selects everything, Back and Delete delete around it. Text
// set from outside puts the caret at its end. Every change of Text raises TextChanged at once.
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Control.h"
#include "platform/ui/detail/TextEditing.h"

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

  /// Types `text` at the caret in place of the selection, as far as MaxLength allows (nothing when
  /// read-only).
  void InsertText(const std::string& text);

  /// The selection in characters from the start; the caret stands at its end, or at its start when
  /// it was extended backwards (Shift+Left, Shift+Home).
  int SelectionStart() const { return static_cast<int>(selection_.Start); }
  int SelectionLength() const { return static_cast<int>(selection_.Length); }
  int CaretIndex() const { return static_cast<int>(selection_.Caret()); }
  /// Selects `length` characters from `start` (both cut to the text); a length of 0 only places the caret.
  void Select(int start, int length);
  void SelectAll();
  std::string SelectedText() const;

  /// Raised on the UI thread after Text changed, with the box (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> TextChanged;

 protected:
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnTextInput(TextInputRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;

 private:
  void SetEditedText(std::string text, detail::TextSelection selection);

  detail::TextSelection selection_;
  bool editing_ = false;
};

}  // namespace tarvolin::platform::ui
