// A box the user ticks: a tap, or Space while focused, toggles IsChecked (through the empty "unknown"
// state too when IsThreeState); Checked, Unchecked and Indeterminate follow each change.
#pragma once

#include <any>
#include <optional>

#include "platform/core/Event.h"
#include "platform/ui/ContentControl.h"

namespace tarvolin::platform::ui {

class CheckBox : public ContentControl {
 public:
  CheckBox() = default;
  explicit CheckBox(const std::string& label) { SetContent(label); }
  static const DependencyProperty* IsCheckedProperty();
  static const DependencyProperty* IsThreeStateProperty();
  /// Empty = indeterminate.
  std::optional<bool> IsChecked() const { return Get<std::optional<bool>>(IsCheckedProperty()); }
  void SetIsChecked(std::optional<bool> value) { Set(IsCheckedProperty(), value); }
  bool IsThreeState() const { return Get<bool>(IsThreeStateProperty()); }
  void SetIsThreeState(bool value) { Set(IsThreeStateProperty(), value); }

  /// Moves to the next state as a click does (nothing when disabled).
  void Toggle();

  /// Raised on the UI thread with the box (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> Checked;
  Event<const std::any&, const RoutedEventArgs&> Unchecked;
  Event<const std::any&, const RoutedEventArgs&> Indeterminate;
  Event<const std::any&, const RoutedEventArgs&> Click;

 protected:
  void OnTapped(TappedRoutedEventArgs& args) override;
  void OnKeyUp(KeyRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  /// Without a template the box takes the first 32 pixels (four cells) and the content the rest.
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
};

}  // namespace tarvolin::platform::ui
