// A panel that stacks its children one after the other, vertically (default) or horizontally.
#pragma once

#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

class StackPanel : public Panel {
 public:
  static const DependencyProperty* OrientationProperty();
  static const DependencyProperty* SpacingProperty();
  ui::Orientation Orientation() const { return Get<ui::Orientation>(OrientationProperty()); }
  void SetOrientation(ui::Orientation value) { Set(OrientationProperty(), value); }
  double Spacing() const { return Get<double>(SpacingProperty()); }
  void SetSpacing(double value) { Set(SpacingProperty(), value); }

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
};

}  // namespace tarvolin::platform::ui
