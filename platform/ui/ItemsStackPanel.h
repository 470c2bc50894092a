// A list view's panel: stacks the containers of a list's items one under the other, but holds
// containers only for the items in the scroll viewer's view and a few beyond it, so a list of 100,000
// items costs what its visible rows cost. Every item is taken to be as high as the first one measured;
// the panel's desired height covers all items, so the scroll viewer around it scrolls the whole list.
// The items control that owns it makes and drops the containers as the view moves.
#pragma once

#include <cstddef>

#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

class ItemsControl;

class ItemsStackPanel : public Panel {
 public:
  bool IsVirtualizing() const override { return owner_ != nullptr; }
  /// The height each item is given (the first measured item's); 0 before any was measured.
  double ItemHeight() const { return itemHeight_; }

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;

 private:
  friend class ItemsControl;
  /// Items outside the view that keep their containers on each side (smooth line-by-line scrolling).
  static constexpr std::size_t kCacheItems = 4;

  ItemsControl* owner_ = nullptr;
  double itemHeight_ = 0;
};

}  // namespace tarvolin::platform::ui
