/*
 * Registers four user controls with the markup registry under their Tarvolin.Controls names,
 * defines the dependency properties they expose, and has each constructor load its own XAML
 * resource. The registrations are namespace-scope constants, so they run during static
 * initialization without a call from elsewhere. No property here has a change callback, so a new
 * value runs no code of these classes. Only AboutItem adds behavior: its pointer handlers change
 * the opacity of a named part of the loaded markup.
 */
#include "ui/controls/ButtonControls.h"

#include "platform/core/ICommand.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ICommand;
using platform::ui::markup::XamlRegistration;

namespace {
using detail::Property;

// clang-format off
const XamlRegistration<TileButton> tileButtonType("Tarvolin.Controls.TileButton", [](auto& t) { t.Base("UserControl").Properties({&TileButton::IconProperty, &TileButton::TextProperty, &TileButton::CommandProperty, &TileButton::CommandParameterProperty}); });
// The list holds the accessor functions themselves, not the properties they return. A property
// added to IconButton needs its declaration, its accessor below and an entry here.
const XamlRegistration<IconButton> iconButtonType("Tarvolin.Controls.IconButton", [](auto& t) { t.Base("UserControl").Properties({&IconButton::IconGlyphProperty, &IconButton::BackgroundProperty, &IconButton::CommandProperty, &IconButton::CommandParameterProperty, &IconButton::TextProperty, &IconButton::IsAnimationEnabledProperty}); });
const XamlRegistration<SymbolButton> symbolButtonType("Tarvolin.Controls.SymbolButton", [](auto& t) { t.Base("UserControl").Properties({&SymbolButton::PathDataProperty, &SymbolButton::IconGlyphProperty, &SymbolButton::TextProperty, &SymbolButton::AccentBrushProperty}); });
const XamlRegistration<AboutItem> aboutItemType("Tarvolin.Controls.AboutItem", [](auto& t) { t.Base("UserControl").Properties({&AboutItem::BackgroundProperty, &AboutItem::IconGlyphProperty, &AboutItem::TextProperty}); });
}  // namespace

// The function-local static registers the property at the first call and gives the same pointer at
// every later one. Since first use triggers it, callers need not care in which order the static
// objects of different source files are built.
const DependencyProperty* TileButton::IconProperty() { static auto p = Property<std::string, TileButton>("Icon"); return p; }
const DependencyProperty* TileButton::TextProperty() { static auto p = Property<std::string, TileButton>("Text"); return p; }
const DependencyProperty* TileButton::CommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, TileButton>("Command"); return p; }
// The value type is std::any, so a parameter can have whatever type the command expects.
const DependencyProperty* TileButton::CommandParameterProperty() { static auto p = Property<std::any, TileButton>("CommandParameter"); return p; }
const DependencyProperty* IconButton::IconGlyphProperty() { static auto p = Property<std::string, IconButton>("IconGlyph"); return p; }
const DependencyProperty* IconButton::BackgroundProperty() { static auto p = Property<std::shared_ptr<Brush>, IconButton>("Background"); return p; }
const DependencyProperty* IconButton::CommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, IconButton>("Command"); return p; }
const DependencyProperty* IconButton::CommandParameterProperty() { static auto p = Property<std::any, IconButton>("CommandParameter"); return p; }
const DependencyProperty* IconButton::TextProperty() { static auto p = Property<std::string, IconButton>("Text"); return p; }
// The one property here with an explicit default: false until something sets it.
const DependencyProperty* IconButton::IsAnimationEnabledProperty() { static auto p = Property<bool, IconButton>("IsAnimationEnabled", false); return p; }
const DependencyProperty* SymbolButton::PathDataProperty() { static auto p = Property<std::shared_ptr<Geometry>, SymbolButton>("PathData"); return p; }
const DependencyProperty* SymbolButton::IconGlyphProperty() { static auto p = Property<std::string, SymbolButton>("IconGlyph"); return p; }
const DependencyProperty* SymbolButton::TextProperty() { static auto p = Property<std::string, SymbolButton>("Text"); return p; }
const DependencyProperty* SymbolButton::AccentBrushProperty() { static auto p = Property<std::shared_ptr<Brush>, SymbolButton>("AccentBrush"); return p; }
const DependencyProperty* AboutItem::BackgroundProperty() { static auto p = Property<std::shared_ptr<Brush>, AboutItem>("Background"); return p; }
const DependencyProperty* AboutItem::IconGlyphProperty() { static auto p = Property<std::string, AboutItem>("IconGlyph"); return p; }
const DependencyProperty* AboutItem::TextProperty() { static auto p = Property<std::string, AboutItem>("Text"); return p; }
// clang-format on

TileButton::TileButton() { InitializeComponent("ms-appx:///Controls/TileButton.xaml"); }
IconButton::IconButton() { InitializeComponent("ms-appx:///Controls/IconButton.xaml"); }
SymbolButton::SymbolButton() { InitializeComponent("ms-appx:///Controls/SymbolButton.xaml"); }

AboutItem::AboutItem() {
  InitializeComponent("ms-appx:///Controls/AboutItem.xaml");
  // The handler sits in the control's own event, so a plain this is enough; a shared pointer
  // captured here would make the control keep itself alive.
  PointerEntered.Add([this](const std::any&, PointerRoutedEventArgs&) {
    // The part is looked up at each event and nothing happens when the markup has none of that
    // name. At 0.1 it is drawn at a tenth of full strength.
    if (auto highlight = Part<UIElement>("PointerOverGrid")) highlight->SetOpacity(0.1);
  });
  PointerExited.Add([this](const std::any&, PointerRoutedEventArgs&) {
    // Opacity 0 makes the part invisible but keeps it in the layout, so the row does not change
    // size as the pointer comes and goes.
    if (auto highlight = Part<UIElement>("PointerOverGrid")) highlight->SetOpacity(0);
  });
}

}  // namespace tarvolin::ui
