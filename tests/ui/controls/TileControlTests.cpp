/*
 * Tests the templated tile, button and settings controls: their default values, the look they take
 * from the theme, and the named parts inside their templates. Controls are put in the test window
 * and pumped, then parts are looked up by type and name and checked or tapped. Property values set
 * on an outer control are expected to reach the parts within it, so the checks read the parts and
 * not the control. The part names are a contract with the templates and must change together with
 * them.
 */
#include <gtest/gtest.h>

#include "platform/ui/Border.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/UiTestSupport.h"
#include "tests/ui/controls/TestCommand.h"
#include "ui/controls/TileControls.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;

using tarvolin::testing::Part;

class TileControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;

  // Returns the same control with its static type kept, so that creating and showing it fit in one
  // expression. The pump lets layout run before parts are measured.
  template <typename T>
  std::shared_ptr<T> Shown(const std::shared_ptr<T>& control) {
    ui.window->SetContent(control);
    ui.Pump();
    return control;
  }
};

TEST_F(TileControlTest, NewButtonsAndTilesStartWithTheirDefaults) {
  auto button = std::make_shared<PathAppBarButton>();
  EXPECT_EQ(button->PathWidth(), 20.0);
  EXPECT_EQ(button->PathHeight(), 20.0);
  EXPECT_FALSE(std::make_shared<ActionTile>()->Get<bool>(ActionTile::IsCompactProperty()));
  EXPECT_FALSE(std::make_shared<ActionTilesControl>()->Get<bool>(ActionTilesControl::IsCompactProperty()));
}

TEST_F(TileControlTest, ThePathButtonTakesItsLookFromTheTheme) {
  // The reader hands back a std::any holding a pointer to the base object, so the exact base type
  // is taken out first and then cast down. The cast gives null if the markup made some other type.
  auto button = std::dynamic_pointer_cast<PathAppBarButton>(std::any_cast<std::shared_ptr<DependencyObject>>(
      platform::ui::markup::XamlReader::Load(
          R"(<h:PathAppBarButton xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
                 xmlns:h="using:Tarvolin.Helpers.Controls" PathData="M0,0 L10,10" PathWidth="32" Content="Add"/>)")));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Get<std::shared_ptr<Geometry>>(PathAppBarButton::PathDataProperty())->Data(), "M0,0 L10,10");
  Shown(button);
  auto icon = Part<FrameworkElement>(*button, "PathHost");
  ASSERT_NE(icon, nullptr);
  // The width of 32 comes from the markup. The height was not given there, so the part shows the
  // default of 20.
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 20);
}

TEST_F(TileControlTest, TheActionTilesRunTheirCommandsAndShareTheirCompactness) {
  auto tiles = std::make_shared<ActionTilesControl>();
  // The tiles are looked up before the control is shown, and the same two objects are used
  // afterwards.
  auto unpack = Part<ActionTile>(*tiles, "UnpackButton");
  auto pack = Part<ActionTile>(*tiles, "PackButton");
  Shown(tiles);
  // Set once on the outer control; both inner tiles must follow.
  tiles->SetValue(ActionTilesControl::IsCompactProperty(), true);
  EXPECT_TRUE(unpack->Get<bool>(ActionTile::IsCompactProperty()));
  EXPECT_TRUE(pack->Get<bool>(ActionTile::IsCompactProperty()));
  auto command = std::make_shared<testing::TestCommand>();
  // The property is read back as an ICommand pointer, and std::any matches exact types, hence the
  // cast before it is wrapped.
  pack->SetValue(ActionTile::CommandProperty(), std::any(std::static_pointer_cast<platform::ICommand>(command)));
  pack->SetValue(ActionTile::CommandParameterProperty(), std::any(std::string("zip")));
  // The tap goes to the button inside the tile's template, so this checks the way from that inner
  // part to the command and parameter set on the tile.
  Part<UIElement>(*pack, "TileButton")->RaiseTapped();
  ASSERT_EQ(command->runs.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(command->runs[0]), "zip");
}

// Each lookup pairs a name with the type expected for it, so renaming a part or changing its kind
// in a template has to be matched here.
TEST_F(TileControlTest, TheSettingsPanelsFindTheirNamedParts) {
  auto pack = Shown(std::make_shared<PackSettingsControl>());
  Part<FrameworkElement>(*pack, "FormatPanel");
  Part<CheckBox>(*pack, "CheckBox");
  Part<ComboBox>(*pack, "FormatCombobox");
  Part<TextBox>(*pack, "NameTextBox");
  Part<Border>(*pack, "OutputFolderBorder");
  auto unpack = Shown(std::make_shared<UnpackSettingsControl>());
  Part<FrameworkElement>(*unpack, "control");
  Part<Border>(*unpack, "OutputBorder");
  Part<CheckBox>(*unpack, "SubFolderCheckBox");
}

}  // namespace
}  // namespace tarvolin::ui
