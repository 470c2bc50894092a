// Draws a background and a border around one child, inset by BorderThickness and Padding.
#pragma once

#include <memory>

#include "platform/ui/Brush.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

// The class has no fields of its own: each value lives in the dependency property store, so
// setting it through an accessor, a binding or SetValue has the same effect, including the child
// swap done by the Child property's callback.
class Border : public FrameworkElement {
 public:
  ~Border() override;
  static const DependencyProperty* ChildProperty();
  static const DependencyProperty* BackgroundProperty();
  static const DependencyProperty* BorderBrushProperty();
  static const DependencyProperty* BorderThicknessProperty();
  static const DependencyProperty* PaddingProperty();

  std::shared_ptr<UIElement> Child() const { return Get<std::shared_ptr<UIElement>>(ChildProperty()); }
  // The parameter type turns a pointer to a derived element into std::shared_ptr<UIElement> before
  // it is wrapped, which is the exact type the property's callback casts to. Code that calls
  // SetValue directly must do the same.
  void SetChild(std::shared_ptr<UIElement> child) { SetValue(ChildProperty(), std::any(std::move(child))); }
  std::shared_ptr<Brush> Background() const { return Get<std::shared_ptr<Brush>>(BackgroundProperty()); }
  void SetBackground(std::shared_ptr<Brush> brush) { SetValue(BackgroundProperty(), std::any(std::move(brush))); }
  std::shared_ptr<Brush> BorderBrush() const { return Get<std::shared_ptr<Brush>>(BorderBrushProperty()); }
  void SetBorderBrush(std::shared_ptr<Brush> brush) { SetValue(BorderBrushProperty(), std::any(std::move(brush))); }
  Thickness BorderThickness() const { return Get<Thickness>(BorderThicknessProperty()); }
  void SetBorderThickness(Thickness value) { Set(BorderThicknessProperty(), value); }
  Thickness Padding() const { return Get<Thickness>(PaddingProperty()); }
  void SetPadding(Thickness value) { Set(PaddingProperty(), value); }

 protected:
  // Sizes here include the border and the padding.
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
};

}  // namespace tarvolin::platform::ui
