// Scale, rotation and translation in one, applied in that order about (CenterX, CenterY); the form
// animations usually target (TranslateX of a sliding panel and the like).
#pragma once

#include "platform/ui/Transform.h"

namespace tarvolin::platform::ui {

class CompositeTransform : public Transform {
 public:
#define TARVOLIN_COMPOSITE_PROPERTY(Name, Default)                                             \
  static const DependencyProperty* Name##Property() {                                          \
    static auto p = DependencyProperty::Register<double, CompositeTransform>(#Name, Default);  \
    return p;                                                                                  \
  }                                                                                            \
  double Name() const { return Get<double>(Name##Property()); }                                \
  void Set##Name(double v) { Set(Name##Property(), v); }
  TARVOLIN_COMPOSITE_PROPERTY(ScaleX, 1.0)
  TARVOLIN_COMPOSITE_PROPERTY(ScaleY, 1.0)
  TARVOLIN_COMPOSITE_PROPERTY(Rotation, 0.0)
  TARVOLIN_COMPOSITE_PROPERTY(TranslateX, 0.0)
  TARVOLIN_COMPOSITE_PROPERTY(TranslateY, 0.0)
  TARVOLIN_COMPOSITE_PROPERTY(CenterX, 0.0)
  TARVOLIN_COMPOSITE_PROPERTY(CenterY, 0.0)
#undef TARVOLIN_COMPOSITE_PROPERTY

  Matrix Value() const override {
    return Matrix::Scaling(ScaleX(), ScaleY(), CenterX(), CenterY()) * Matrix::Rotation(Rotation(), CenterX(), CenterY()) *
           Matrix::Translation(TranslateX(), TranslateY());
  }
};

}  // namespace tarvolin::platform::ui
