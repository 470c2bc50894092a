// A panel that stacks its children one after the other, vertically (default) or horizontally. It keeps
// the sum and the largest of its children's sizes, so that a pass after a change inside one child
// measures and arranges that child alone while the child keeps its extent along the stack.
#pragma once

#include <map>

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

 private:
  struct Totals {
    bool valid = false;
    Size available;
    double along = 0;  // the children's extents along the stack, added
    // How many children have each extent across the stack: the largest is the panel's.
    std::map<double, std::size_t> across;
    void AddAcross(double extent) { ++across[extent]; }
    void RemoveAcross(double extent);
    double Across() const { return across.empty() ? 0 : across.rbegin()->first; }
  };
  Totals totals_;
  Size arranged_;
};

}  // namespace tarvolin::platform::ui
