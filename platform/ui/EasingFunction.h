// Easing: how an animation's progress (0 to 1) is bent before values are computed. EaseInCore gives
// the curve for easing in; EasingMode applies it at the start (EaseIn), mirrored at the end (EaseOut,
// the default) or at both ends (EaseInOut).
#pragma once

#include <cmath>

#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui {

enum class EasingMode { EaseOut = 0, EaseIn = 1, EaseInOut = 2 };

class EasingFunctionBase : public DependencyObject {
 public:
  static const DependencyProperty* EasingModeProperty() {
    static auto p = DependencyProperty::Register<ui::EasingMode, EasingFunctionBase>("EasingMode", ui::EasingMode::EaseOut);
    return p;
  }
  ui::EasingMode EasingMode() const { return Get<ui::EasingMode>(EasingModeProperty()); }
  void SetEasingMode(ui::EasingMode mode) { Set(EasingModeProperty(), mode); }

  /// The eased progress for `progress` (0 to 1); 0 and 1 map to themselves.
  double Ease(double progress) const {
    switch (EasingMode()) {
      case ui::EasingMode::EaseIn:
        return EaseInCore(progress);
      case ui::EasingMode::EaseInOut:
        return progress < 0.5 ? EaseInCore(progress * 2) / 2 : 1 - EaseInCore((1 - progress) * 2) / 2;
      case ui::EasingMode::EaseOut:
      default:
        return 1 - EaseInCore(1 - progress);
    }
  }

 protected:
  virtual double EaseInCore(double t) const = 0;
};

class QuadraticEase : public EasingFunctionBase {
 protected:
  double EaseInCore(double t) const override { return t * t; }
};

class CubicEase : public EasingFunctionBase {
 protected:
  double EaseInCore(double t) const override { return t * t * t; }
};

class SineEase : public EasingFunctionBase {
 protected:
  double EaseInCore(double t) const override { return 1 - std::cos(t * 3.14159265358979323846 / 2); }
};

}  // namespace tarvolin::platform::ui
