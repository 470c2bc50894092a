// Rotates an element clockwise by Angle degrees about (CenterX, CenterY).
#pragma once

#include "platform/ui/Transform.h"

namespace tarvolin::platform::ui {

class RotateTransform : public Transform {
 public:
  // Registered on the first call; later calls return the same pointer, so a property can be
  // recognised by comparing pointers.
  static const DependencyProperty* AngleProperty() {
    static auto p = DependencyProperty::Register<double, RotateTransform>("Angle", 0.0);
    return p;
  }
  static const DependencyProperty* CenterXProperty() {
    static auto p = DependencyProperty::Register<double, RotateTransform>("CenterX", 0.0);
    return p;
  }
  static const DependencyProperty* CenterYProperty() {
    static auto p = DependencyProperty::Register<double, RotateTransform>("CenterY", 0.0);
    return p;
  }
  double Angle() const { return Get<double>(AngleProperty()); }
  void SetAngle(double v) { Set(AngleProperty(), v); }
  // Built from the current property values at each call, so there is no stored matrix to refresh
  // when the angle or center changes.
  Matrix Value() const override {
    return Matrix::Rotation(Angle(), Get<double>(CenterXProperty()), Get<double>(CenterYProperty()));
  }
};

}  // namespace tarvolin::platform::ui
