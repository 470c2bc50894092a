// Moves a number from From (or the property's value when the run starts) to To (or From + By) over
// the duration, in a straight line.
#pragma once

#include <optional>

#include "platform/ui/AnimationBase.h"
#include "platform/ui/EasingFunction.h"

namespace tarvolin::platform::ui {

class DoubleAnimation : public AnimationBase {
 public:
  static const DependencyProperty* FromProperty();
  static const DependencyProperty* ToProperty();
  static const DependencyProperty* ByProperty();
  /// Bends the progress of each run; none = a straight line.
  static const DependencyProperty* EasingFunctionProperty();
  std::optional<double> From() const { return Get<std::optional<double>>(FromProperty()); }
  void SetFrom(std::optional<double> v) { Set(FromProperty(), v); }
  std::optional<double> To() const { return Get<std::optional<double>>(ToProperty()); }
  void SetTo(std::optional<double> v) { Set(ToProperty(), v); }
  std::optional<double> By() const { return Get<std::optional<double>>(ByProperty()); }
  void SetBy(std::optional<double> v) { Set(ByProperty(), v); }
  std::shared_ptr<EasingFunctionBase> EasingFunction() const {
    return Get<std::shared_ptr<EasingFunctionBase>>(EasingFunctionProperty());
  }
  void SetEasingFunction(std::shared_ptr<EasingFunctionBase> easing) {
    SetValue(EasingFunctionProperty(), std::any(std::move(easing)));
  }

  void Start(const std::shared_ptr<DependencyObject>& target) override;
  void ApplyAt(TimeSpan storyboardTime) override;

 private:
  double base_ = 0;
};

}  // namespace tarvolin::platform::ui
