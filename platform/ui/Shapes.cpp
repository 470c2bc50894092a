/*
 * Registers the properties of the shapes and works out the size a path asks for. Fill, stroke and
 * corner radii affect drawing alone, while a path's Data affects measure, because its desired size
 * comes from the geometry.
 */
#include "platform/ui/Shapes.h"

#include <algorithm>

#include "platform/ui/render/DrawingContext.h"

namespace tarvolin::platform::ui {

const DependencyProperty* Shape::FillProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Shape>("Fill", std::shared_ptr<Brush>(),
                                                                              PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Shape::StrokeProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Shape>("Stroke", std::shared_ptr<Brush>(),
                                                                              PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Shape::StrokeThicknessProperty() {
  static auto p = DependencyProperty::Register<double, Shape>("StrokeThickness", 1.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Rectangle::RadiusXProperty() {
  static auto p = DependencyProperty::Register<double, Rectangle>("RadiusX", 0.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Rectangle::RadiusYProperty() {
  static auto p = DependencyProperty::Register<double, Rectangle>("RadiusY", 0.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Path::DataProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Geometry>, Path>("Data", std::shared_ptr<Geometry>(),
                                                                                PropertyEffects::AffectsMeasure);
  return p;
}

Size Path::MeasureOverride(Size) {
  auto data = Data();
  if (!data) return {};
  // The geometry is parsed again at each measure; the offered size plays no part in the result.
  Rect bounds = render::PathGeometry::Parse(data->Data()).Bounds();
  // The edges of an empty rectangle are infinity minus infinity, which is not a number, so it is
  // answered before they are read.
  if (bounds.IsEmpty()) return {};
  // Measured from the origin, not from the figure's own corner: a figure from (10, 10) to (50, 40)
  // asks for 50 by 40. One lying wholly at negative coordinates asks for 0.
  return {std::max(0.0, bounds.Right()), std::max(0.0, bounds.Bottom())};
}

}  // namespace tarvolin::platform::ui
