#include "platform/ui/StackPanel.h"

#include <algorithm>

namespace tarvolin::platform::ui {

const DependencyProperty* StackPanel::OrientationProperty() {
  static auto p = DependencyProperty::Register<ui::Orientation, StackPanel>(
      "Orientation", ui::Orientation::Vertical, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* StackPanel::SpacingProperty() {
  static auto p =
      DependencyProperty::Register<double, StackPanel>("Spacing", 0.0, PropertyEffects::AffectsMeasure);
  return p;
}

Size StackPanel::MeasureOverride(Size available) {
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  Size desired;
  std::size_t shown = 0;
  for (auto& child : VisualChildrenList()) {
    child->Measure(horizontal ? Size{Size::Infinity, available.Height} : Size{available.Width, Size::Infinity});
    auto d = child->DesiredSize();
    if (child->Visibility() == ui::Visibility::Visible) ++shown;
    if (horizontal) {
      desired.Width += d.Width;
      desired.Height = std::max(desired.Height, d.Height);
    } else {
      desired.Height += d.Height;
      desired.Width = std::max(desired.Width, d.Width);
    }
  }
  double gaps = shown > 1 ? Spacing() * static_cast<double>(shown - 1) : 0;
  (horizontal ? desired.Width : desired.Height) += gaps;
  return desired;
}

Size StackPanel::ArrangeOverride(Size finalSize) {
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  double position = 0;
  bool first = true;
  for (auto& child : VisualChildrenList()) {
    auto d = child->DesiredSize();
    bool visible = child->Visibility() == ui::Visibility::Visible;
    if (visible && !first) position += Spacing();
    if (horizontal) {
      child->Arrange({position, 0, d.Width, finalSize.Height});
      position += d.Width;
    } else {
      child->Arrange({0, position, finalSize.Width, d.Height});
      position += d.Height;
    }
    if (visible) first = false;
  }
  return finalSize;
}

}  // namespace tarvolin::platform::ui
