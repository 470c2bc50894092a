// A panel that places each child at its attached Left/Top, at the child's desired size. Its ZIndex
// attached property orders the drawing (and hit testing) of the children of any panel.
#pragma once

#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

class Canvas : public Panel {
 public:
  static const DependencyProperty* LeftProperty();
  static const DependencyProperty* TopProperty();
  static const DependencyProperty* ZIndexProperty();

  static double GetLeft(const DependencyObject& element) { return element.Get<double>(LeftProperty()); }
  static void SetLeft(DependencyObject& element, double value) { element.Set(LeftProperty(), value); }
  static double GetTop(const DependencyObject& element) { return element.Get<double>(TopProperty()); }
  static void SetTop(DependencyObject& element, double value) { element.Set(TopProperty(), value); }
  static int GetZIndex(const DependencyObject& element) { return element.Get<int>(ZIndexProperty()); }
  static void SetZIndex(DependencyObject& element, int value) { element.Set(ZIndexProperty(), value); }

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
};

}  // namespace tarvolin::platform::ui
