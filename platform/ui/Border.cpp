/*
 * Registers the border's properties and lays out its single child inside the frame they describe.
 * A change of Child swaps the visual child through the property's callback, while measuring and
 * arranging read the current Child, BorderThickness and Padding afresh. Both passes must subtract
 * the same insets, or the child would be arranged in a different space than it was measured for.
 */
#include "platform/ui/Border.h"

#include <algorithm>

namespace tarvolin::platform::ui {

Border::~Border() = default;

const DependencyProperty* Border::ChildProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<UIElement>, Border>(
      "Child", std::shared_ptr<UIElement>(), PropertyEffects::AffectsMeasure,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        // The old child leaves before the new one enters, so at most one is attached; null on
        // either side is skipped. The any_cast needs exactly std::shared_ptr<UIElement> and throws
        // for a pointer to a derived type.
        auto& border = static_cast<Border&>(d);
        if (auto old = std::any_cast<std::shared_ptr<UIElement>>(e.OldValue))
          border.RemoveVisualChild(old.get());
        if (auto next = std::any_cast<std::shared_ptr<UIElement>>(e.NewValue))
          border.InsertVisualChild(0, next);
      });
  return p;
}
const DependencyProperty* Border::BackgroundProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Border>(
      "Background", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Border::BorderBrushProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Border>(
      "BorderBrush", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Border::BorderThicknessProperty() {
  static auto p = DependencyProperty::Register<Thickness, Border>("BorderThickness", Thickness(),
                                                                  PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Border::PaddingProperty() {
  static auto p = DependencyProperty::Register<Thickness, Border>("Padding", Thickness(),
                                                                  PropertyEffects::AffectsMeasure);
  return p;
}

// With a border of 1 and a padding of 8 on each side, h is 18: of 100 available the child is
// offered 82, and if it wants 50 the result is 68. With 10 available the child is offered 0, but
// the insets still count in full.
Size Border::MeasureOverride(Size available) {
  Thickness b = BorderThickness(), p = Padding();
  double h = b.Horizontal() + p.Horizontal(), v = b.Vertical() + p.Vertical();
  Size desired{h, v};
  if (auto child = Child()) {
    child->Measure({std::max(0.0, available.Width - h), std::max(0.0, available.Height - v)});
    desired.Width += child->DesiredSize().Width;
    desired.Height += child->DesiredSize().Height;
  }
  return desired;
}

Size Border::ArrangeOverride(Size finalSize) {
  Thickness b = BorderThickness(), p = Padding();
  if (auto child = Child())
    child->Arrange({b.Left + p.Left, b.Top + p.Top, std::max(0.0, finalSize.Width - b.Horizontal() - p.Horizontal()),
                    std::max(0.0, finalSize.Height - b.Vertical() - p.Vertical())});
  return finalSize;
}

}  // namespace tarvolin::platform::ui
