// The main page's action tiles and their row, the templated app-bar button whose icon is a path, and
// the settings panels of the packing and unpacking pages. None runs code after construction: their
// layout is markup ("Controls/ActionTile.xaml" and so on, the button's look a default style of the
// theme) bound to their properties and, for the settings panels, to the page's view model.
#pragma once

#include "platform/ui/Button.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::ui {

class ActionTile : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* PathDataProperty();
  static const platform::ui::DependencyProperty* AccentBrushProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  static const platform::ui::DependencyProperty* IsCompactProperty();
  ActionTile();
};

/// The unpack and pack tiles side by side ("UnpackButton", "PackButton"), stacked when compact.
class ActionTilesControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IsCompactProperty();
  ActionTilesControl();
};

class PathAppBarButton : public platform::ui::Button {
 public:
  static constexpr const char* DefaultStyleKeyName = "Tarvolin.Helpers.Controls.PathAppBarButton";
  static const platform::ui::DependencyProperty* PathDataProperty();
  static const platform::ui::DependencyProperty* PathWidthProperty();
  static const platform::ui::DependencyProperty* PathHeightProperty();
  PathAppBarButton();
  double PathWidth() const { return Get<double>(PathWidthProperty()); }
  double PathHeight() const { return Get<double>(PathHeightProperty()); }
};

class PackSettingsControl : public MarkupUserControl {
 public:
  PackSettingsControl();
};

class UnpackSettingsControl : public MarkupUserControl {
 public:
  UnpackSettingsControl();
};

}  // namespace tarvolin::ui
