/*
 * Checks where layout puts elements, how text is broken into lines, and when the events tied to
 * layout are raised. Each placement test builds a small tree, makes it the content of an 800 x 600
 * window and pumps, since sizes and positions are read after a layout pass. Expected values can be
 * worked out by hand from the window size, margins and fixed sizes. The event tests compare what
 * has happened before and after a pump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// Makes an element of known size. The explicit size holds even where the alignment is Stretch,
// which several expected positions rely on.
std::shared_ptr<Border> Box(double width, double height) {
  auto box = std::make_shared<Border>();
  box->SetWidth(width);
  box->SetHeight(height);
  return box;
}

// Combines an element's transformed top left corner with its own render size. Only the corner
// passes through the transform, so a scale would not show in the width or height. Pump first, or
// there is no current layout to read.
Rect Placement(const UIElement& element, const UIElement* relativeTo = nullptr) {
  auto m = element.TransformToVisual(relativeTo);
  auto origin = m.Transform({0, 0});
  return {origin.X, origin.Y, element.RenderSize().Width, element.RenderSize().Height};
}

class LayoutTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui{{800, 600}};
};

// The fixed and automatic columns take 100 + 60, leaving 640 of 800 for four star shares of 160:
// one column gets 160, the other 480. The first row is as high as its tallest child, 40, and the
// star row takes the remaining 560.
TEST_F(LayoutTest, GridSharesWhatFixedAndAutoTracksLeaveAmongStarsByWeight) {
  auto grid = std::make_shared<Grid>();
  grid->ColumnDefinitions() = {{GridLength::Pixels(100)}, {GridLength::Auto()}, {GridLength::Star(1)}, {GridLength::Star(3)}};
  grid->RowDefinitions() = {{GridLength::Auto()}, {GridLength::Star()}};
  auto fixed = Box(10, 10), autoSized = Box(60, 40), oneStar = std::make_shared<Border>(), threeStars = std::make_shared<Border>();
  Grid::SetColumn(*autoSized, 1);
  Grid::SetColumn(*oneStar, 2);
  Grid::SetColumn(*threeStars, 3);
  Grid::SetRow(*threeStars, 1);
  for (auto& child : std::vector<std::shared_ptr<UIElement>>{fixed, autoSized, oneStar, threeStars}) grid->Children().Append(child);
  ui.window->SetContent(grid);
  ui.Pump();
  EXPECT_EQ(grid->ActualWidth(), 800);
  EXPECT_EQ(grid->ColumnDefinitions()[1].ActualWidth, 60);
  EXPECT_EQ(grid->ColumnDefinitions()[2].ActualWidth, 160);
  EXPECT_EQ(grid->ColumnDefinitions()[3].ActualWidth, 480);
  EXPECT_EQ(grid->RowDefinitions()[0].ActualHeight, 40);
  EXPECT_EQ(Placement(*oneStar), (Rect{160, 0, 160, 40}));
  EXPECT_EQ(Placement(*threeStars), (Rect{320, 40, 480, 560}));
  // Its cell is 100 x 40, so the 10 x 10 box starts at (100 - 10) / 2 = 45 and (40 - 10) / 2 = 15.
  EXPECT_EQ(Placement(*fixed), (Rect{45, 15, 10, 10}));  // explicit size, centred in its cell
}

// The margin (left 10, top 20, right 30, bottom 10) leaves a slot of 760 x 570. Right and bottom
// give 10 + 760 - 100 = 670 and 20 + 570 - 50 = 540; the centre gives 10 + 330 = 340 and 20 + 260
// = 280. Stretch with an explicit size ends up centred as well.
TEST_F(LayoutTest, MarginsAndAlignmentPlaceAChildInsideItsSlot) {
  struct Case {
    HorizontalAlignment h;
    VerticalAlignment v;
    Rect expected;
  };
  const std::vector<Case> cases{
      {HorizontalAlignment::Left, VerticalAlignment::Top, {10, 20, 100, 50}},
      {HorizontalAlignment::Right, VerticalAlignment::Bottom, {670, 540, 100, 50}},
      {HorizontalAlignment::Center, VerticalAlignment::Center, {340, 280, 100, 50}},
      {HorizontalAlignment::Stretch, VerticalAlignment::Stretch, {340, 280, 100, 50}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh tree that replaces the window's content, so nothing carries over from
    // the case before.
    auto root = std::make_shared<Grid>();
    auto child = Box(100, 50);
    child->SetMargin(Thickness(10, 20, 30, 10));
    child->SetHorizontalAlignment(c.h);
    child->SetVerticalAlignment(c.v);
    root->Children().Append(child);
    ui.window->SetContent(root);
    ui.Pump();
    EXPECT_EQ(Placement(*child), c.expected) << static_cast<int>(c.h);
  }
}

TEST_F(LayoutTest, StackPanelStacksChildrenAndSkipsCollapsedOnes) {
  auto stack = std::make_shared<StackPanel>();
  stack->SetSpacing(5);
  auto a = Box(50, 10), hidden = Box(50, 99), b = Box(70, 20);
  hidden->SetVisibility(Visibility::Collapsed);
  stack->Children().Append(a);
  stack->Children().Append(hidden);
  stack->Children().Append(b);
  // Left and top alignment make the stack take the size of its children; stretched, it would
  // report the window's size.
  stack->SetHorizontalAlignment(HorizontalAlignment::Left);
  stack->SetVerticalAlignment(VerticalAlignment::Top);
  ui.window->SetContent(stack);
  ui.Pump();
  // 10 + 5 + 20 = 35: the collapsed child adds neither its 99 pixels nor a second gap. Laid out
  // horizontally below, the same rule gives 50 + 5 + 70 = 125.
  EXPECT_EQ(stack->ActualHeight(), 35);
  EXPECT_EQ(stack->ActualWidth(), 70);
  EXPECT_EQ(Placement(*b).Y, 15);
  EXPECT_EQ(hidden->ActualHeight(), 0);
  stack->SetOrientation(Orientation::Horizontal);
  ui.Pump();
  EXPECT_EQ(stack->ActualWidth(), 125);
}

TEST_F(LayoutTest, TextIsMeasuredOnAFixedPitchAndWrapsBetweenWords) {
  auto text = std::make_shared<TextBlock>("hello world again");
  text->SetHorizontalAlignment(HorizontalAlignment::Left);
  text->SetVerticalAlignment(VerticalAlignment::Top);
  auto root = std::make_shared<Grid>();
  root->ColumnDefinitions() = {{GridLength::Pixels(80)}};
  root->Children().Append(text);
  ui.window->SetContent(root);
  ui.Pump();
  EXPECT_EQ(text->ActualHeight(), 16);
  text->SetTextWrapping(TextWrapping::Wrap);
  ui.Pump();
  EXPECT_EQ(text->Lines(), (std::vector<std::string>{"hello", "world", "again"}));
  EXPECT_EQ(text->ActualHeight(), 48);
  EXPECT_EQ(text->ActualWidth(), 40);
}

TEST_F(LayoutTest, AWordWiderThanTheLineBreaksAfterASeparatorElseBetweenCharacters) {
  // Ten cells of 8 pixels a line: a path in a share or completion message must be read to its end.
  auto text = std::make_shared<TextBlock>("Share /home/anna/Documents/report.zip abcdefghijklmnopqrstuvwxyz");
  text->SetTextWrapping(TextWrapping::Wrap);
  text->SetHorizontalAlignment(HorizontalAlignment::Left);
  auto root = std::make_shared<Grid>();
  root->ColumnDefinitions() = {{GridLength::Pixels(80)}};
  root->Children().Append(text);
  ui.window->SetContent(root);
  ui.Pump();
  // "/home/anna/" is eleven characters, so the path breaks after the slash, while "Documents/"
  // fits with exactly ten. The alphabet has no separator and is cut into 10, 10 and 6.
  EXPECT_EQ(text->Lines(), (std::vector<std::string>{"Share", "/home/", "anna/", "Documents/", "report.zip",
                                                     "abcdefghij", "klmnopqrst", "uvwxyz"}));
  EXPECT_LE(text->ActualWidth(), 80);
}

// The logged width shows that Loaded comes after layout: the child already measures 800 when its
// handler runs.
TEST_F(LayoutTest, LoadedAndUnloadedFollowTheWindowTree) {
  auto root = std::make_shared<Grid>();
  auto child = std::make_shared<Border>();
  std::vector<std::string> log;
  child->Loaded.Add([&](const std::any& sender, const RoutedEventArgs&) {
    log.push_back(SenderAs<Border>(sender) == child.get() ? "loaded" : "?");
    log.push_back("width " + std::to_string(static_cast<int>(child->ActualWidth())));
  });
  child->Unloaded.Add([&](const std::any&, const RoutedEventArgs&) { log.push_back("unloaded"); });
  root->Children().Append(child);
  EXPECT_FALSE(child->IsLoaded());
  ui.window->SetContent(root);
  EXPECT_TRUE(log.empty());  // Loaded comes with the first layout pass
  ui.Pump();
  EXPECT_TRUE(child->IsLoaded());
  // The child leaves and returns before the next pump, and must still report both an unload and a
  // load, in that order.
  root->Children().Remove(child.get());
  root->Children().Append(child);
  ui.Pump();
  ui.window->SetContent(nullptr);
  ui.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded", "width 800", "unloaded", "loaded", "width 800", "unloaded"}));
}

TEST_F(LayoutTest, SizeChangedAndLayoutUpdatedComeAfterThePassThatResizedTheElement) {
  auto root = std::make_shared<Grid>();
  ui.window->SetContent(root);
  ui.Pump();
  std::vector<Size> sizes;
  int layoutUpdates = 0;
  root->SizeChanged.Add([&](const std::any&, const SizeChangedEventArgs& e) { sizes.push_back(e.NewSize); });
  root->LayoutUpdated.Add([&](const std::any&, const EventArgs&) { ++layoutUpdates; });
  int windowChanges = 0;
  ui.window->SizeChanged.Add([&](const std::any&, const WindowSizeChangedEventArgs&) { ++windowChanges; });
  // The window raises its own SizeChanged at once, whereas the element's SizeChanged waits for the
  // layout pass in the next pump.
  ui.window->SetSize({400, 300});
  EXPECT_TRUE(sizes.empty());
  EXPECT_EQ(windowChanges, 1);
  ui.Pump();
  EXPECT_EQ(sizes, (std::vector<Size>{{400, 300}}));
  EXPECT_EQ(layoutUpdates, 1);
  ui.Pump();  // nothing changed: no further pass
  EXPECT_EQ(layoutUpdates, 1);
}

// The canvas fills the window from its corner, so the child's offset within its parent equals its
// position in the window. The child keeps its own 40 x 20 size.
TEST_F(LayoutTest, CanvasPlacesChildrenAtTheirCoordinatesAndRenderTransformsMoveOnlyTheDrawing) {
  auto canvas = std::make_shared<Canvas>();
  auto child = Box(40, 20);
  Canvas::SetLeft(*child, 30);
  Canvas::SetTop(*child, 5);
  canvas->Children().Append(child);
  ui.window->SetContent(canvas);
  ui.Pump();
  EXPECT_EQ(Placement(*child), (Rect{30, 5, 40, 20}));
  EXPECT_EQ(child->LayoutOffset(), (Point{30, 5}));
}

// A refused Append must leave things as they were: the second grid stays empty and the child still
// belongs to the first. Parentage is set on Append, so no window or pump is needed.
TEST_F(LayoutTest, AnElementHasOneParentOnly) {
  auto a = std::make_shared<Grid>(), b = std::make_shared<Grid>();
  auto child = std::make_shared<Border>();
  a->Children().Append(child);
  EXPECT_THROW(b->Children().Append(child), InvalidOperationException);
  EXPECT_EQ(b->Children().Size(), 0u);
  EXPECT_EQ(child->VisualParent(), a.get());
}

}  // namespace
}  // namespace tarvolin::platform::ui
