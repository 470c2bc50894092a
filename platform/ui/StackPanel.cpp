/*
 * Lays children end to end along one axis. Measuring builds totals_, the summed lengths and a
 * count of each cross size, and arranging reads the desired sizes it leaves behind. Both passes
 * have a short route that visits just the changed children, taken when the incoming size matches
 * the last full pass and spacing is zero; otherwise they walk the whole child list.
 */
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
  // The stacking axis is unbounded, so a child reports the length it wants, while the other axis
  // keeps the panel's limit.
  Size childAvailable =
      horizontal ? Size{Size::Infinity, available.Height} : Size{available.Width, Size::Infinity};
  auto along = [horizontal](Size s) { return horizontal ? s.Width : s.Height; };
  auto across = [horizontal](Size s) { return horizontal ? s.Height : s.Width; };
  double spacing = Spacing();
  auto changed = ChangedChildrenToMeasure();
  // The number of shown children is not kept between passes, so with spacing the gaps could not be
  // corrected from the totals alone.
  if (changed && totals_.valid && totals_.available == available && spacing == 0) {
    // Only the changed children: their old sizes leave the totals and their new ones join them.
    // By index: measuring one child may mark another, which joins the list.
    for (std::size_t i = 0; i < changed->size(); ++i) {
      auto* child = (*changed)[i];
      if (child->VisualParent() != this) continue;
      Size before = MeasureChild(*child, childAvailable);
      Size after = child->DesiredSize();
      if (before == after) continue;
      // A vertical child going from 20 x 10 to 20 x 14 adds 4 here, and its width 20 is taken out
      // and counted again.
      totals_.along += along(after) - along(before);
      totals_.RemoveAcross(across(before));
      totals_.AddAcross(across(after));
    }
  } else {
    totals_ = Totals();
    totals_.valid = true;
    totals_.available = available;
    std::size_t shown = 0;
    for (auto& child : VisualChildrenList()) {
      MeasureChild(*child, childAvailable);
      auto d = child->DesiredSize();
      if (child->Visibility() == ui::Visibility::Visible) ++shown;
      totals_.along += along(d);
      totals_.AddAcross(across(d));
    }
    // Gaps lie between visible children: three of them with spacing 8 add 16.
    if (shown > 1) totals_.along += spacing * static_cast<double>(shown - 1);
  }
  return horizontal ? Size{totals_.along, totals_.Across()} : Size{totals_.Across(), totals_.along};
}

void StackPanel::Totals::RemoveAcross(double extent) {
  // An extent whose count reaches zero must go, because Across() takes the largest key as the
  // panel's size.
  auto found = across.find(extent);
  if (found != across.end() && --found->second == 0) across.erase(found);
}

Size StackPanel::ArrangeOverride(Size finalSize) {
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  double spacing = Spacing();
  if (auto changed = ChangedChildrenToArrange(); changed && finalSize == arranged_ && spacing == 0) {
    // Children that keep their extent along the stack keep their place, and move no other child.
    auto keepsPlace = [&](const UIElement* child) {
      // A child that has left this panel must not block the short route. One whose length changed
      // does, since those after it have to shift.
      auto slot = LayoutSlot(*child);
      auto d = child->DesiredSize();
      return child->VisualParent() != this || (horizontal ? slot.Width == d.Width : slot.Height == d.Height);
    };
    if (std::all_of(changed->begin(), changed->end(), keepsPlace)) {
      for (std::size_t i = 0; i < changed->size(); ++i)
        if (auto* child = (*changed)[i]; child->VisualParent() == this) child->Arrange(LayoutSlot(*child));
      return finalSize;
    }
  }
  arranged_ = finalSize;
  double position = 0;
  bool first = true;
  for (auto& child : VisualChildrenList()) {
    auto d = child->DesiredSize();
    bool visible = child->Visibility() == ui::Visibility::Visible;
    // Heights 20 and 30 with spacing 5 start at 0 and 25. A hidden child adds no gap, even when it
    // comes first.
    if (visible && !first) position += spacing;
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
