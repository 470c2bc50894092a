/*
 * Steps the check state on a tap or Space and lays the content out beside the box. Toggle sets
 * IsChecked, OnPropertyChanged raises the event for the new state, and Toggle then raises Click.
 * Changes made by code or a binding pass through OnPropertyChanged too, but raise no Click.
 */
#include "platform/ui/CheckBox.h"

#include <algorithm>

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
  // With three states the cycle is false, true, empty, false; with two, an empty value goes to
  // false. The comparison is with a filled optional because an empty one would also pass a plain
  // "not" test.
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
  // This tests for the empty state, not for false.
  if (!value) Indeterminate.Invoke(SenderOf(this), routed);
  else if (*value) Checked.Invoke(SenderOf(this), routed);
  else Unchecked.Invoke(SenderOf(this), routed);
}

namespace {
constexpr double kBoxWidth = 32;
constexpr double kBoxHeight = 16;
}  // namespace

Size CheckBox::MeasureOverride(Size available) {
  // A template draws its own box, so no room is set aside here or in ArrangeOverride.
  if (Template()) return ContentControl::MeasureOverride(available);
  // Of 200 available the content is offered 168; content of 50 by 10 gives 82 by 16, since the box
  // sets the least height.
  Size inner{std::max(0.0, available.Width - kBoxWidth), available.Height};
  Size content = ContentControl::MeasureOverride(inner);
  return {content.Width + kBoxWidth, std::max(content.Height, kBoxHeight)};
}

Size CheckBox::ArrangeOverride(Size finalSize) {
  if (Template()) return ContentControl::ArrangeOverride(finalSize);
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i)
    VisualChild(i)->Arrange({kBoxWidth, 0, std::max(0.0, finalSize.Width - kBoxWidth), finalSize.Height});
  return finalSize;
}

}  // namespace tarvolin::platform::ui
