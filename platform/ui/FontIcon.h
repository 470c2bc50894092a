// A symbol from the icon font, drawn by the presenter as its text form; it takes a FontSize square.
#pragma once

#include <string>

#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

class FontIcon : public FrameworkElement {
 public:
  static const DependencyProperty* GlyphProperty() {
    static auto p = DependencyProperty::Register<std::string, FontIcon>("Glyph", std::string(),
                                                                        PropertyEffects::AffectsMeasure);
    return p;
  }
  static const DependencyProperty* FontSizeProperty() {
    static auto p =
        DependencyProperty::Register<double, FontIcon>("FontSize", 16.0, PropertyEffects::AffectsMeasure);
    return p;
  }
  std::string Glyph() const { return Get<std::string>(GlyphProperty()); }
  void SetGlyph(std::string glyph) { Set(GlyphProperty(), std::move(glyph)); }
  double FontSize() const { return Get<double>(FontSizeProperty()); }
  void SetFontSize(double value) { Set(FontSizeProperty(), value); }

 protected:
  Size MeasureOverride(Size) override { return {FontSize(), FontSize()}; }
};

}  // namespace tarvolin::platform::ui
