// The grid view's panel: places children in rows (Orientation Horizontal) or columns (Vertical) of
// equal cells, wrapping when a row or column is full. Cells are ItemWidth x ItemHeight, or the first
// child's size when those are not set.
#pragma once

#include <limits>

#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

class ItemsWrapGrid : public Panel {
 public:
  static const DependencyProperty* ItemWidthProperty();
  static const DependencyProperty* ItemHeightProperty();
  static const DependencyProperty* OrientationProperty();
  static const DependencyProperty* MaximumRowsOrColumnsProperty();

  /// NaN when not set.
  double ItemWidth() const { return Get<double>(ItemWidthProperty()); }
  void SetItemWidth(double value) { Set(ItemWidthProperty(), value); }
  double ItemHeight() const { return Get<double>(ItemHeightProperty()); }
  void SetItemHeight(double value) { Set(ItemHeightProperty(), value); }
  ui::Orientation Orientation() const { return Get<ui::Orientation>(OrientationProperty()); }
  void SetOrientation(ui::Orientation value) { Set(OrientationProperty(), value); }
  /// -1 = as many as fit.
  int MaximumRowsOrColumns() const { return Get<int>(MaximumRowsOrColumnsProperty()); }
  void SetMaximumRowsOrColumns(int value) { Set(MaximumRowsOrColumnsProperty(), value); }

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;

 private:
  Size Cell() const;
  std::size_t PerLine(Size available, Size cell) const;
};

}  // namespace tarvolin::platform::ui
