// Moves an element by X and Y.
#pragma once

#include "platform/ui/Transform.h"

namespace tarvolin::platform::ui {

// Yields a translation matrix from two dependency properties, both 0 by default, which moves
// nothing. Value reads them again on each call, so a changed or animated offset shows in the next
// matrix asked for.
class TranslateTransform : public Transform {
 public:
  static const DependencyProperty* XProperty() {
    static auto p = DependencyProperty::Register<double, TranslateTransform>("X", 0.0);
    return p;
  }
  static const DependencyProperty* YProperty() {
    static auto p = DependencyProperty::Register<double, TranslateTransform>("Y", 0.0);
    return p;
  }
  double X() const { return Get<double>(XProperty()); }
  void SetX(double v) { Set(XProperty(), v); }
  double Y() const { return Get<double>(YProperty()); }
  void SetY(double v) { Set(YProperty(), v); }
  Matrix Value() const override { return Matrix::Translation(X(), Y()); }
};

}  // namespace tarvolin::platform::ui
