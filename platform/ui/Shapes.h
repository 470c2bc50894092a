// Shapes: a rectangle (with rounded corners), an ellipse filling the element's box, and a path given in
// path markup ("M0,0 L10,10 Z") drawn at its own coordinates. Each fills with Fill and outlines with
// Stroke StrokeThickness wide; the presenter draws them, nothing here knows how.
#pragma once

#include <memory>

#include "platform/ui/Brush.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/Geometry.h"

namespace tarvolin::platform::ui {

class Shape : public FrameworkElement {
 public:
  static const DependencyProperty* FillProperty();
  static const DependencyProperty* StrokeProperty();
  static const DependencyProperty* StrokeThicknessProperty();

  std::shared_ptr<Brush> Fill() const { return Get<std::shared_ptr<Brush>>(FillProperty()); }
  void SetFill(std::shared_ptr<Brush> value) { Set(FillProperty(), std::move(value)); }
  std::shared_ptr<Brush> Stroke() const { return Get<std::shared_ptr<Brush>>(StrokeProperty()); }
  void SetStroke(std::shared_ptr<Brush> value) { Set(StrokeProperty(), std::move(value)); }
  double StrokeThickness() const { return Get<double>(StrokeThicknessProperty()); }
  void SetStrokeThickness(double value) { Set(StrokeThicknessProperty(), value); }

 protected:
  Size MeasureOverride(Size) override { return {}; }
};

class Rectangle : public Shape {
 public:
  static const DependencyProperty* RadiusXProperty();
  static const DependencyProperty* RadiusYProperty();
  double RadiusX() const { return Get<double>(RadiusXProperty()); }
  void SetRadiusX(double value) { Set(RadiusXProperty(), value); }
  double RadiusY() const { return Get<double>(RadiusYProperty()); }
  void SetRadiusY(double value) { Set(RadiusYProperty(), value); }
};

class Ellipse : public Shape {};

class Path : public Shape {
 public:
  static const DependencyProperty* DataProperty();
  std::shared_ptr<Geometry> Data() const { return Get<std::shared_ptr<Geometry>>(DataProperty()); }
  void SetData(std::shared_ptr<Geometry> value) { Set(DataProperty(), std::move(value)); }

 protected:
  /// As large as the path reaches from the origin.
  Size MeasureOverride(Size available) override;
};

}  // namespace tarvolin::platform::ui
