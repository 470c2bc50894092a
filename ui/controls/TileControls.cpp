/*
 * Makes five controls known to the markup reader by name, declares their dependency properties and
 * builds them. The registrations are namespace-scope constants, so they run during static
 * initialization and hand over the property accessor functions, not property pointers. The tiles
 * and settings panels load their layout from a packaged markup address in their constructors. The
 * app-bar button instead names a style key under which its look is found in the theme.
 */
#include "ui/controls/TileControls.h"

#include "platform/core/ICommand.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ICommand;
using platform::ui::markup::XamlRegistration;

namespace {
using detail::Property;

// clang-format off
const XamlRegistration<ActionTile> actionTileType("Tarvolin.Controls.ActionTile", [](auto& t) { t.Base("UserControl").Properties({&ActionTile::PathDataProperty, &ActionTile::AccentBrushProperty, &ActionTile::TextProperty, &ActionTile::CommandProperty, &ActionTile::CommandParameterProperty, &ActionTile::IsCompactProperty}); });
const XamlRegistration<ActionTilesControl> actionTilesControlType("Tarvolin.Controls.ActionTilesControl", [](auto& t) { t.Base("UserControl").Properties({&ActionTilesControl::IsCompactProperty}); });
// The registered name is the same constant the constructor sets as the default style key, so type
// name and style key cannot drift apart.
const XamlRegistration<PathAppBarButton> pathAppBarButtonType(PathAppBarButton::DefaultStyleKeyName, [](auto& t) { t.Base("Button").Properties({&PathAppBarButton::PathDataProperty, &PathAppBarButton::PathWidthProperty, &PathAppBarButton::PathHeightProperty}); });
const XamlRegistration<PackSettingsControl> packSettingsControlType("Tarvolin.Controls.PackSettingsControl", [](auto& t) { t.Base("UserControl"); });
const XamlRegistration<UnpackSettingsControl> unpackSettingsControlType("Tarvolin.Controls.UnpackSettingsControl", [](auto& t) { t.Base("UserControl"); });
// clang-format on
}  // namespace

// clang-format off
const DependencyProperty* ActionTile::PathDataProperty() { static auto p = Property<std::string, ActionTile>("PathData"); return p; }
// The function-local static registers the property at the first call and returns the same pointer
// from then on. Callers rely on that pointer as the identity of the property, so registration must
// not run twice. The other accessors here follow the same pattern.
const DependencyProperty* ActionTile::AccentBrushProperty() { static auto p = Property<std::shared_ptr<Brush>, ActionTile>("AccentBrush"); return p; }
const DependencyProperty* ActionTile::TextProperty() { static auto p = Property<std::string, ActionTile>("Text"); return p; }
const DependencyProperty* ActionTile::CommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, ActionTile>("Command"); return p; }
// The default is an empty std::any, so a tile whose parameter was not set holds no value rather
// than an empty text.
const DependencyProperty* ActionTile::CommandParameterProperty() { static auto p = Property<std::any, ActionTile>("CommandParameter"); return p; }
const DependencyProperty* ActionTile::IsCompactProperty() { static auto p = Property<bool, ActionTile>("IsCompact", false); return p; }
const DependencyProperty* ActionTilesControl::IsCompactProperty() { static auto p = Property<bool, ActionTilesControl>("IsCompact", false); return p; }
// This property holds a Geometry, while the property of the same name on ActionTile holds text.
// The two do not clash because each is registered with its own owner type.
const DependencyProperty* PathAppBarButton::PathDataProperty() { static auto p = Property<std::shared_ptr<Geometry>, PathAppBarButton>("PathData"); return p; }
const DependencyProperty* PathAppBarButton::PathWidthProperty() { static auto p = Property<double, PathAppBarButton>("PathWidth", 20.0); return p; }
const DependencyProperty* PathAppBarButton::PathHeightProperty() { static auto p = Property<double, PathAppBarButton>("PathHeight", 20.0); return p; }
// clang-format on

ActionTile::ActionTile() { InitializeComponent("ms-appx:///Controls/ActionTile.xaml"); }
ActionTilesControl::ActionTilesControl() { InitializeComponent("ms-appx:///Controls/ActionTilesControl.xaml"); }
PackSettingsControl::PackSettingsControl() { InitializeComponent("ms-appx:///Controls/PackSettingsControl.xaml"); }
UnpackSettingsControl::UnpackSettingsControl() { InitializeComponent("ms-appx:///Controls/UnpackSettingsControl.xaml"); }

// The theme is loaded before the key is set, because the style that key refers to comes from the
// theme.
PathAppBarButton::PathAppBarButton() {
  platform::ui::markup::XamlResources::EnsureThemeLoaded();
  SetDefaultStyleKey(DefaultStyleKeyName);
}

}  // namespace tarvolin::ui
