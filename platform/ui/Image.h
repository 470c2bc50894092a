// A picture by URI (a package or local file). The terminal cannot draw pictures: the presenter shows the
// image's area, so layout gives it its explicit size (nothing without one).
#pragma once

#include <string>

#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

enum class Stretch { None = 0, Fill = 1, Uniform = 2, UniformToFill = 3 };

class Image : public FrameworkElement {
 public:
  static const DependencyProperty* SourceProperty() {
    static auto p = DependencyProperty::Register<std::string, Image>("Source", std::string(),
                                                                     PropertyEffects::AffectsMeasure);
    return p;
  }
  static const DependencyProperty* StretchProperty() {
    static auto p = DependencyProperty::Register<ui::Stretch, Image>("Stretch", ui::Stretch::Uniform,
                                                                     PropertyEffects::AffectsMeasure);
    return p;
  }
  std::string Source() const { return Get<std::string>(SourceProperty()); }
  void SetSource(std::string uri) { Set(SourceProperty(), std::move(uri)); }
  ui::Stretch Stretch() const { return Get<ui::Stretch>(StretchProperty()); }
  void SetStretch(ui::Stretch value) { Set(StretchProperty(), value); }
};

}  // namespace tarvolin::platform::ui
