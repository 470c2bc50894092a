// What fills backgrounds and draws text: the presenter reads the colour of a SolidColorBrush.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui {

// As a dependency object, a brush can have its opacity and colour bound like the properties of an
// element.
class Brush : public DependencyObject {
 public:
  static const DependencyProperty* OpacityProperty() {
    static auto p = DependencyProperty::Register<double, Brush>("Opacity", 1.0);
    return p;
  }
  double Opacity() const { return Get<double>(OpacityProperty()); }
  void SetOpacity(double v) { Set(OpacityProperty(), v); }
};

class SolidColorBrush : public Brush {
 public:
  SolidColorBrush() = default;
  // Inside this class the name Color means the accessor below, so the type has to be written
  // ui::Color.
  explicit SolidColorBrush(ui::Color color) { SetColor(color); }
  // The default has alpha 0, so a brush without a set colour is fully transparent.
  static const DependencyProperty* ColorProperty() {
    static auto p = DependencyProperty::Register<ui::Color, SolidColorBrush>("Color", ui::Color{});
    return p;
  }
  ui::Color Color() const { return Get<ui::Color>(ColorProperty()); }
  void SetColor(ui::Color c) { Set(ColorProperty(), c); }
};

}  // namespace tarvolin::platform::ui
