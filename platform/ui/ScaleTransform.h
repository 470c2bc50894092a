// Scales an element about (CenterX, CenterY).
#pragma once

#include "platform/ui/Transform.h"

namespace tarvolin::platform::ui {

class ScaleTransform : public Transform {
 public:
  // The scale factors default to 1, which leaves the size as it is; a default of 0 would collapse
  // the element.
  static const DependencyProperty* ScaleXProperty() {
    static auto p = DependencyProperty::Register<double, ScaleTransform>("ScaleX", 1.0);
    return p;
  }
  static const DependencyProperty* ScaleYProperty() {
    static auto p = DependencyProperty::Register<double, ScaleTransform>("ScaleY", 1.0);
    return p;
  }
  static const DependencyProperty* CenterXProperty() {
    static auto p = DependencyProperty::Register<double, ScaleTransform>("CenterX", 0.0);
    return p;
  }
  static const DependencyProperty* CenterYProperty() {
    static auto p = DependencyProperty::Register<double, ScaleTransform>("CenterY", 0.0);
    return p;
  }
  double ScaleX() const { return Get<double>(ScaleXProperty()); }
  void SetScaleX(double v) { Set(ScaleXProperty(), v); }
  double ScaleY() const { return Get<double>(ScaleYProperty()); }
  void SetScaleY(double v) { Set(ScaleYProperty(), v); }
  // Computed from the current properties at each call, with no matrix kept between calls. The
  // center is the point that stays put: with ScaleX 2 and CenterX 10, a point at x = 30 lands at
  // 10 + (30 - 10) * 2 = 50.
  Matrix Value() const override {
    return Matrix::Scaling(ScaleX(), ScaleY(), Get<double>(CenterXProperty()), Get<double>(CenterYProperty()));
  }
};

}  // namespace tarvolin::platform::ui
