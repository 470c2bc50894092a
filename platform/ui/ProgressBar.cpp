/*
 * Holds the progress values and gives both controls a size taken from the text line height. Value
 * changes only ask for a redraw, since neither measure reads them.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>

#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui {

const DependencyProperty* ProgressBar::ValueProperty() {
  static auto p =
      DependencyProperty::Register<double, ProgressBar>("Value", 0.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* ProgressBar::MinimumProperty() {
  static auto p =
      DependencyProperty::Register<double, ProgressBar>("Minimum", 0.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* ProgressBar::MaximumProperty() {
  static auto p =
      DependencyProperty::Register<double, ProgressBar>("Maximum", 100.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* ProgressBar::IsIndeterminateProperty() {
  static auto p = DependencyProperty::Register<bool, ProgressBar>("IsIndeterminate", false,
                                                                  PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* ProgressRing::IsActiveProperty() {
  static auto p =
      DependencyProperty::Register<bool, ProgressRing>("IsActive", false, PropertyEffects::AffectsRender);
  return p;
}

double ProgressBar::Fraction() const {
  double range = Maximum() - Minimum();
  // An empty or reversed range gives 0 and avoids dividing by zero.
  if (range <= 0) return 0;
  // With 20 to 120, a value of 45 gives 0.25. The setters do not limit Value, so 150 is cut to 1
  // here.
  return std::clamp((Value() - Minimum()) / range, 0.0, 1.0);
}

Size ProgressBar::MeasureOverride(Size availableSize) {
  // The base still measures, but its result is dropped. Width 0 asks for no room, leaving the
  // width to the layout.
  Control::MeasureOverride(availableSize);
  return {0, render::MeasurerOf(this).LineHeight(FontSize())};
}

Size ProgressRing::MeasureOverride(Size availableSize) {
  Control::MeasureOverride(availableSize);
  double line = render::MeasurerOf(this).LineHeight(FontSize());
  // One line height serves for both sides, so the size is the same whether or not the ring is
  // active.
  return {line, line};
}

}  // namespace tarvolin::platform::ui
