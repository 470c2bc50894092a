/*
 * Measures content with unlimited room in the directions that can scroll, then arranges it at the
 * negated offsets so that the wanted part falls in the viewport. Arrange also records extent,
 * viewport and scrollable size, and the rest works from those: ChangeView clamps to them, Bar
 * derives the thumb from them, and ScrollToThumb and BringIntoView turn their requests into
 * offsets for ChangeView.
 */
#include "platform/ui/ScrollViewer.h"

#include <algorithm>

#include "platform/ui/ItemsStackPanel.h"
#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

ScrollViewer::ScrollViewer() {
  SetLayerValue(HorizontalScrollBarVisibilityProperty(), ValueLayer::ThemeStyle, ScrollBarVisibility::Disabled);
}

// The extent, viewport and scrollable sizes are written by arrange and only drawn (as scroll bars):
// writing them never asks for another layout pass.
#define TARVOLIN_SCROLL_PROPERTY(Name, Type, Default, Effects)                                 \
  const DependencyProperty* ScrollViewer::Name##Property() {                                   \
    static auto p = DependencyProperty::Register<Type, ScrollViewer>(#Name, Default, Effects); \
    return p;                                                                                  \
  }
// Bar visibility affects measure because it decides whether the content gets a limit in that
// direction. The offsets merely shift the arranged children, so arrange is enough for them.
TARVOLIN_SCROLL_PROPERTY(HorizontalScrollBarVisibility, ScrollBarVisibility, ScrollBarVisibility::Disabled,
                         PropertyEffects::AffectsMeasure)
TARVOLIN_SCROLL_PROPERTY(VerticalScrollBarVisibility, ScrollBarVisibility, ScrollBarVisibility::Visible,
                         PropertyEffects::AffectsMeasure)
TARVOLIN_SCROLL_PROPERTY(HorizontalOffset, double, 0.0, PropertyEffects::AffectsArrange)
TARVOLIN_SCROLL_PROPERTY(VerticalOffset, double, 0.0, PropertyEffects::AffectsArrange)
TARVOLIN_SCROLL_PROPERTY(ScrollableWidth, double, 0.0, PropertyEffects::AffectsRender)
TARVOLIN_SCROLL_PROPERTY(ScrollableHeight, double, 0.0, PropertyEffects::AffectsRender)
TARVOLIN_SCROLL_PROPERTY(ExtentWidth, double, 0.0, PropertyEffects::AffectsRender)
TARVOLIN_SCROLL_PROPERTY(ExtentHeight, double, 0.0, PropertyEffects::AffectsRender)
TARVOLIN_SCROLL_PROPERTY(ViewportWidth, double, 0.0, PropertyEffects::AffectsRender)
TARVOLIN_SCROLL_PROPERTY(ViewportHeight, double, 0.0, PropertyEffects::AffectsRender)
#undef TARVOLIN_SCROLL_PROPERTY

void ScrollViewer::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ContentControl::OnPropertyChanged(args);
  // A panel that shows only what is in view has to choose its items again.
  if (args.Property == VerticalOffsetProperty() || args.Property == HorizontalOffsetProperty())
    if (auto panel = std::dynamic_pointer_cast<Panel>(ContentElement()); panel && panel->IsVirtualizing())
      panel->InvalidateMeasure();
}

Size ScrollViewer::MeasureOverride(Size available) {
  // Stored before the content is measured, so that a panel inside can read the real room during
  // its own measure, when the size passed to it may be infinite.
  measuredViewport_ = available;
  Size childAvailable{HorizontalScrollBarVisibility() == ScrollBarVisibility::Disabled ? available.Width : Size::Infinity,
                      VerticalScrollBarVisibility() == ScrollBarVisibility::Disabled ? available.Height : Size::Infinity};
  Size desired = ContentControl::MeasureOverride(childAvailable);
  // Asks for no more than was offered: content 1000 high in a room of 300 gives 300, while content
  // 120 high gives 120.
  return {std::min(desired.Width, available.Width), std::min(desired.Height, available.Height)};
}

Size ScrollViewer::ArrangeOverride(Size finalSize) {
  Size extent;
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i) {
    auto child = VisualChild(i);
    auto desired = child->DesiredSize();
    // The content gets at least the whole viewport: a child wanting 120 in a viewport of 300 is
    // arranged at 300, which leaves nothing to scroll.
    extent.Width = std::max(extent.Width, std::max(desired.Width, finalSize.Width));
    extent.Height = std::max(extent.Height, std::max(desired.Height, finalSize.Height));
  }
  // Has to come before the children are arranged, since it may pull back the offsets the loop
  // below reads.
  UpdateScrollInfo(extent, finalSize);
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i)
    VisualChild(i)->Arrange({-HorizontalOffset(), -VerticalOffset(), extent.Width, extent.Height});
  return finalSize;
}

void ScrollViewer::UpdateScrollInfo(Size extent, Size viewport) {
  SetLayerValue(ExtentWidthProperty(), ValueLayer::Local, extent.Width);
  SetLayerValue(ExtentHeightProperty(), ValueLayer::Local, extent.Height);
  SetLayerValue(ViewportWidthProperty(), ValueLayer::Local, viewport.Width);
  SetLayerValue(ViewportHeightProperty(), ValueLayer::Local, viewport.Height);
  // The lower limit of 0 matters when there are no children: the extent is then 0 and the
  // difference negative.
  double scrollableW = std::max(0.0, extent.Width - viewport.Width);
  double scrollableH = std::max(0.0, extent.Height - viewport.Height);
  // Written before the offsets are corrected, because ChangeView clamps to these values. With a
  // viewport of 300 and content shrunk to 600, an offset of 500 comes back to 300.
  SetLayerValue(ScrollableWidthProperty(), ValueLayer::Local, scrollableW);
  SetLayerValue(ScrollableHeightProperty(), ValueLayer::Local, scrollableH);
  // Content that shrank pulls the view back inside it.
  if (HorizontalOffset() > scrollableW || VerticalOffset() > scrollableH)
    ChangeView(std::min(HorizontalOffset(), scrollableW), std::min(VerticalOffset(), scrollableH));
}

ScrollBarGeometry ScrollViewer::Bar(bool vertical) const {
  ScrollBarGeometry bar;
  double extent = vertical ? ExtentHeight() : ExtentWidth();
  double viewport = vertical ? ViewportHeight() : ViewportWidth();
  double offset = vertical ? VerticalOffset() : HorizontalOffset();
  auto visibility = vertical ? VerticalScrollBarVisibility() : HorizontalScrollBarVisibility();
  // Auto and Visible are treated alike from here on: either shows a bar when the extent exceeds
  // the viewport.
  if (visibility == ScrollBarVisibility::Disabled || visibility == ScrollBarVisibility::Hidden) return bar;
  if (extent <= viewport) return bar;
  Size size = RenderSize();
  double length = vertical ? size.Height : size.Width;
  // The thumb takes the viewport's share of the track, but at least 16, or the whole track if that
  // is shorter. A track of 200 with viewport 200 and extent 1000 gives 40; with extent 10000 the
  // share would be 4, so 16 is used.
  double thumb = extent > 0 ? std::max(length * viewport / extent, std::min(length, 16.0)) : length;
  // Spreads the scrollable range over the track left free by the thumb: with thumb 40 and extent
  // 1000, offset 400 of 800 puts it at 160 * 400 / 800 = 80.
  double at = (length - thumb) * offset / (extent - viewport);
  bar.Shown = true;
  if (vertical) {
    bar.Track = {size.Width - kBarThickness, 0, kBarThickness, size.Height};
    bar.Thumb = {size.Width - kBarThickness, at, kBarThickness, thumb};
  } else {
    bar.Track = {0, size.Height - 16, size.Width, 16};
    bar.Thumb = {at, size.Height - 16, thumb, 16};
  }
  return bar;
}

void ScrollViewer::ScrollToThumb(bool vertical, double thumbStart) {
  auto bar = Bar(vertical);
  if (!bar.Shown) return;
  double room = vertical ? bar.Track.Height - bar.Thumb.Height : bar.Track.Width - bar.Thumb.Width;
  double scrollable = vertical ? ScrollableHeight() : ScrollableWidth();
  // The inverse of the thumb position in Bar: a start of 80 in a room of 160 with 800 scrollable
  // gives offset 400. A thumb that fills its track leaves no room, and the test avoids dividing by
  // zero.
  double offset = room > 0 ? std::clamp(thumbStart, 0.0, room) * scrollable / room : 0;
  if (vertical) ChangeView(std::nullopt, offset);
  else ChangeView(offset, std::nullopt);
}

double ScrollViewer::LineHeight(double fallback) const {
  auto panel = std::dynamic_pointer_cast<ItemsStackPanel>(ContentElement());
  return panel && panel->ItemHeight() > 0 ? panel->ItemHeight() : fallback;
}

bool ScrollViewer::BringIntoView(const UIElement& descendant) {
  bool inside = false;
  // The walk starts at the parent, so the viewer itself does not count as its own descendant.
  for (auto* e = descendant.VisualParent(); e && !inside; e = e->VisualParent()) inside = e == this;
  if (!inside) return false;
  // The position is relative to the viewer and already includes the current scroll, so the moves
  // below are added to the current offsets.
  Point at = descendant.TransformToVisual(this).Transform({0, 0});
  Size size = descendant.RenderSize();
  // The needed move along one axis: the far edge into view first, then the near one wins.
  auto shift = [](double start, double length, double viewport) {
    // With a viewport of 100, a start of 90 and length 30 moves by 20. A start of 10 and length
    // 150 would move by 60 and push the start out of view, so it moves by 10.
    double move = 0;
    if (start + length > viewport) move = start + length - viewport;
    if (start - move < 0) move = start;
    return move;
  };
  std::optional<double> h, v;
  if (HorizontalScrollBarVisibility() != ScrollBarVisibility::Disabled)
    if (double move = shift(at.X, size.Width, ViewportWidth()); move != 0) h = HorizontalOffset() + move;
  if (VerticalScrollBarVisibility() != ScrollBarVisibility::Disabled)
    if (double move = shift(at.Y, size.Height, ViewportHeight()); move != 0) v = VerticalOffset() + move;
  if (!h && !v) return false;
  return ChangeView(h, v);
}

bool ScrollViewer::ChangeView(std::optional<double> horizontalOffset, std::optional<double> verticalOffset) {
  // The scrollable sizes are 0 until the first arrange, so a request made earlier is clamped to 0.
  double h = std::clamp(horizontalOffset.value_or(HorizontalOffset()), 0.0, ScrollableWidth());
  double v = std::clamp(verticalOffset.value_or(VerticalOffset()), 0.0, ScrollableHeight());
  if (h == HorizontalOffset() && v == VerticalOffset()) return false;
  SetValue(HorizontalOffsetProperty(), h);
  SetValue(VerticalOffsetProperty(), v);
  // Raised after both offsets are written, so a handler sees the complete new position.
  ViewChanged.Invoke(SenderOf(this), EventArgs::Empty());
  return true;
}

}  // namespace tarvolin::platform::ui
