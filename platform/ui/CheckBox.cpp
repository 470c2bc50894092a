#include "platform/ui/CheckBox.h"

namespace tarvolin::platform::ui {

const DependencyProperty* CheckBox::IsCheckedProperty() {
  static auto p = DependencyProperty::Register<std::optional<bool>, CheckBox>(
      "IsChecked", std::optional<bool>(false), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* CheckBox::IsThreeStateProperty() {
  static auto p = DependencyProperty::Register<bool, CheckBox>("IsThreeState", false);
  return p;
}

void CheckBox::Toggle() {
  if (!IsEnabled()) return;
  auto current = IsChecked();
  if (current == std::optional<bool>(false)) SetIsChecked(true);
  else if (current == std::optional<bool>(true) && IsThreeState()) SetIsChecked(std::nullopt);
  else SetIsChecked(false);
  RoutedEventArgs args(this);
  Click.Invoke(SenderOf(this), args);
}

void CheckBox::OnTapped(TappedRoutedEventArgs&) { Toggle(); }

void CheckBox::OnKeyUp(KeyRoutedEventArgs& args) {
  if (args.Key != VirtualKey::Space || !IsEnabled()) return;
  args.Handled = true;
  Toggle();
}

void CheckBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ContentControl::OnPropertyChanged(args);
  if (args.Property != IsCheckedProperty()) return;
  RoutedEventArgs routed(this);
  auto value = IsChecked();
  if (!value) Indeterminate.Invoke(SenderOf(this), routed);
  else if (*value) Checked.Invoke(SenderOf(this), routed);
  else Unchecked.Invoke(SenderOf(this), routed);
}

}  // namespace tarvolin::platform::ui
