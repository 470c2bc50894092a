// The application's own buttons and small panels, user controls without logic beyond their bindable
// properties: the tile button, the round icon button, the symbol button and the about panel's rows.
#pragma once

#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::ui {

class TileButton : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IconProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  TileButton();
};

class IconButton : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IconGlyphProperty();
  /// The button's own background, not the control's.
  static const platform::ui::DependencyProperty* BackgroundProperty();
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  static const platform::ui::DependencyProperty* IsAnimationEnabledProperty();
  IconButton();
};

class SymbolButton : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* PathDataProperty();
  static const platform::ui::DependencyProperty* IconGlyphProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  static const platform::ui::DependencyProperty* AccentBrushProperty();
  SymbolButton();
};

/// A row of the about panel, highlighted while the pointer is over it.
class AboutItem : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* BackgroundProperty();
  static const platform::ui::DependencyProperty* IconGlyphProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  AboutItem();
};

}  // namespace tarvolin::ui
