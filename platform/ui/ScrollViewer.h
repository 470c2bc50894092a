// Shows a part of content larger than itself: the content is measured without limit in each direction
// whose scroll bar is not Disabled, and drawn shifted by the offsets. ChangeView scrolls (the presenter
// does it on Page Up/Down and arrows); offsets, extent and viewport are bindable properties, and
// ViewChanged follows every move.
#pragma once

#include <any>
#include <memory>
#include <optional>

#include "platform/core/Event.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Rect.h"

namespace tarvolin::platform::ui {

enum class ScrollBarVisibility { Disabled = 0, Auto = 1, Hidden = 2, Visible = 3 };

/// Where a scroll bar lies in its viewer (viewer coordinates): the track along the edge and the thumb
/// in it. A bar shows only while there is something to scroll; it lies over the content's edge.
struct ScrollBarGeometry {
  bool Shown = false;
  Rect Track;
  Rect Thumb;
};

class ScrollViewer : public ContentControl {
 public:
  ScrollViewer();
  static const DependencyProperty* HorizontalScrollBarVisibilityProperty();
  static const DependencyProperty* VerticalScrollBarVisibilityProperty();
  static const DependencyProperty* HorizontalOffsetProperty();
  static const DependencyProperty* VerticalOffsetProperty();
  static const DependencyProperty* ScrollableWidthProperty();
  static const DependencyProperty* ScrollableHeightProperty();
  static const DependencyProperty* ExtentWidthProperty();
  static const DependencyProperty* ExtentHeightProperty();
  static const DependencyProperty* ViewportWidthProperty();
  static const DependencyProperty* ViewportHeightProperty();

  ScrollBarVisibility HorizontalScrollBarVisibility() const {
    return Get<ScrollBarVisibility>(HorizontalScrollBarVisibilityProperty());
  }
  void SetHorizontalScrollBarVisibility(ScrollBarVisibility v) { Set(HorizontalScrollBarVisibilityProperty(), v); }
  ScrollBarVisibility VerticalScrollBarVisibility() const {
    return Get<ScrollBarVisibility>(VerticalScrollBarVisibilityProperty());
  }
  void SetVerticalScrollBarVisibility(ScrollBarVisibility v) { Set(VerticalScrollBarVisibilityProperty(), v); }
  double HorizontalOffset() const { return Get<double>(HorizontalOffsetProperty()); }
  double VerticalOffset() const { return Get<double>(VerticalOffsetProperty()); }
  double ScrollableWidth() const { return Get<double>(ScrollableWidthProperty()); }
  double ScrollableHeight() const { return Get<double>(ScrollableHeightProperty()); }
  double ExtentWidth() const { return Get<double>(ExtentWidthProperty()); }
  double ExtentHeight() const { return Get<double>(ExtentHeightProperty()); }
  double ViewportWidth() const { return Get<double>(ViewportWidthProperty()); }
  double ViewportHeight() const { return Get<double>(ViewportHeightProperty()); }

  /// Scrolls to the given offsets (each clamped to 0..scrollable; an empty one stays); true when the
  /// view moved.
  bool ChangeView(std::optional<double> horizontalOffset, std::optional<double> verticalOffset);

  /// How thick a scroll bar is (view pixels).
  static constexpr double kBarThickness = 8;
  /// Where the vertical (or horizontal) bar and its thumb are now.
  ScrollBarGeometry Bar(bool vertical) const;
  /// Scrolls so that the vertical (or horizontal) thumb starts at `thumbStart` along its track.
  void ScrollToThumb(bool vertical, double thumbStart);

  /// The height of one row of the content: a list's row height, else `fallback` (a line of text).
  double LineHeight(double fallback) const;

  /// Scrolls as little as needed for `descendant` (an element inside the content) to be wholly in
  /// view, or its top-left part when it is larger than the view; true when the view moved.
  bool BringIntoView(const UIElement& descendant);

  /// The room the viewer was offered at its last measure: what a virtualizing panel inside can show.
  Size MeasuredViewport() const { return measuredViewport_; }

  /// Raised on the UI thread with the viewer (as DependencyObject*) as sender after the view moved.
  Event<const std::any&, const EventArgs&> ViewChanged;

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  void UpdateScrollInfo(Size extent, Size viewport);
  Size measuredViewport_;
};

}  // namespace tarvolin::platform::ui
