// Shows how far work has come: Value between Minimum and Maximum, or an animation without value while
// IsIndeterminate. ProgressRing only shows that something runs (IsActive). Both only show: neither is
// a tab stop (an idle ring is drawn as nothing, and the focus on it would be lost to sight).
#pragma once

#include "platform/ui/Control.h"

namespace tarvolin::platform::ui {

class ProgressBar : public Control {
 public:
  ProgressBar() { SetIsTabStop(false); }
  static const DependencyProperty* ValueProperty();
  static const DependencyProperty* MinimumProperty();
  static const DependencyProperty* MaximumProperty();
  static const DependencyProperty* IsIndeterminateProperty();
  double Value() const { return Get<double>(ValueProperty()); }
  void SetValue(double value) { Set(ValueProperty(), value); }
  double Minimum() const { return Get<double>(MinimumProperty()); }
  void SetMinimum(double value) { Set(MinimumProperty(), value); }
  double Maximum() const { return Get<double>(MaximumProperty()); }
  void SetMaximum(double value) { Set(MaximumProperty(), value); }
  bool IsIndeterminate() const { return Get<bool>(IsIndeterminateProperty()); }
  void SetIsIndeterminate(bool value) { Set(IsIndeterminateProperty(), value); }
  using DependencyObject::SetValue;

  /// Where the value lies between minimum and maximum, 0 to 1.
  double Fraction() const;

 protected:
  /// A bar has no content to size it: it is as high as a line of its text (a terminal's row), and as
  /// wide as it is given.
  Size MeasureOverride(Size availableSize) override;
};

class ProgressRing : public Control {
 public:
  ProgressRing() { SetIsTabStop(false); }
  static const DependencyProperty* IsActiveProperty();
  bool IsActive() const { return Get<bool>(IsActiveProperty()); }
  void SetIsActive(bool value) { Set(IsActiveProperty(), value); }

 protected:
  /// A ring without a size of its own is a square one text line high: it is drawn inside that
  /// square, so when it stops, the place it took is known and cleared.
  Size MeasureOverride(Size availableSize) override;
};

}  // namespace tarvolin::platform::ui
