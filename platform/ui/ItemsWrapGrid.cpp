/*
 * Measuring and arranging share one calculation: the cell size is settled first, then how many
 * cells go on a line, and a child's place follows from its position in the visual child list. The
 * line count is not kept between the passes, so arranging works it out again from the final size.
 * Children must be measured first, because an unset cell side is read from the first child's
 * desired size.
 */
#include "platform/ui/ItemsWrapGrid.h"

#include <algorithm>
#include <cmath>

namespace tarvolin::platform::ui {

// NaN stands for "not set"; it compares unequal even to itself, so the code tests for it with
// std::isnan.
const DependencyProperty* ItemsWrapGrid::ItemWidthProperty() {
  static auto p = DependencyProperty::Register<double, ItemsWrapGrid>(
      "ItemWidth", std::numeric_limits<double>::quiet_NaN(), PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* ItemsWrapGrid::ItemHeightProperty() {
  static auto p = DependencyProperty::Register<double, ItemsWrapGrid>(
      "ItemHeight", std::numeric_limits<double>::quiet_NaN(), PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* ItemsWrapGrid::OrientationProperty() {
  static auto p = DependencyProperty::Register<ui::Orientation, ItemsWrapGrid>(
      "Orientation", ui::Orientation::Horizontal, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* ItemsWrapGrid::MaximumRowsOrColumnsProperty() {
  static auto p = DependencyProperty::Register<int, ItemsWrapGrid>("MaximumRowsOrColumns", -1,
                                                                   PropertyEffects::AffectsMeasure);
  return p;
}

Size ItemsWrapGrid::Cell() const {
  Size cell{ItemWidth(), ItemHeight()};
  const auto& children = VisualChildrenList();
  Size first = children.empty() ? Size{} : children.front()->DesiredSize();
  // Each side falls back on its own: a set width can go with the first child's height.
  if (std::isnan(cell.Width)) cell.Width = first.Width;
  if (std::isnan(cell.Height)) cell.Height = first.Height;
  return cell;
}

std::size_t ItemsWrapGrid::PerLine(Size available, Size cell) const {
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  double room = horizontal ? available.Width : available.Height;
  double step = horizontal ? cell.Width : cell.Height;
  // Unbounded room or a cell without extent gives no count to divide out, so all children share
  // one line. Otherwise 320 of room with cells of 100 gives 3.
  std::size_t count = (std::isinf(room) || step <= 0) ? VisualChildrenList().size()
                                                      : static_cast<std::size_t>(std::max(1.0, std::floor(room / step)));
  if (MaximumRowsOrColumns() > 0) count = std::min(count, static_cast<std::size_t>(MaximumRowsOrColumns()));
  // Callers divide by this result, so it stays at least 1 even without children.
  return std::max<std::size_t>(count, 1);
}

Size ItemsWrapGrid::MeasureOverride(Size available) {
  Size itemSize{std::isnan(ItemWidth()) ? Size::Infinity : ItemWidth(), std::isnan(ItemHeight()) ? Size::Infinity : ItemHeight()};
  for (auto& child : VisualChildrenList()) child->Measure(itemSize);
  Size cell = Cell();
  std::size_t count = VisualChildrenList().size();
  if (count == 0) return {};
  std::size_t perLine = PerLine(available, cell);
  // Rounds up so that a part-filled line counts: 7 children at 3 per line make 3 lines.
  std::size_t lines = (count + perLine - 1) / perLine;
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  double along = static_cast<double>(std::min(perLine, count));
  return horizontal ? Size{along * cell.Width, static_cast<double>(lines) * cell.Height}
                    : Size{static_cast<double>(lines) * cell.Width, along * cell.Height};
}

Size ItemsWrapGrid::ArrangeOverride(Size finalSize) {
  Size cell = Cell();
  std::size_t perLine = PerLine(finalSize, cell);
  bool horizontal = Orientation() == ui::Orientation::Horizontal;
  std::size_t i = 0;
  for (auto& child : VisualChildrenList()) {
    // With 3 per line, child 4 gets a = 1 and b = 1: second place on the second line.
    double a = static_cast<double>(i % perLine), b = static_cast<double>(i / perLine);
    child->Arrange(horizontal ? Rect{a * cell.Width, b * cell.Height, cell.Width, cell.Height}
                              : Rect{b * cell.Width, a * cell.Height, cell.Width, cell.Height});
    ++i;
  }
  return finalSize;
}

}  // namespace tarvolin::platform::ui
