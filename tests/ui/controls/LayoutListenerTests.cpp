/*
 * Tests three attached behaviours against live controls in a test window: commands run from a
 * list's scroll offset, star sizes that tie one side of an element to the other, and a part of a
 * row that hides when the row is narrow. The tests set attached properties, put the element in the
 * window and pump the UI so that layout runs before results are read. The order matters for the
 * scrolling tests, because the scroll viewer is found only once the list has loaded. The fixture
 * owns the window scope, so a fresh one serves each test.
 */
#include <gtest/gtest.h>

#include "platform/ui/Border.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ObservableCollection.h"
#include "tests/support/UiTestSupport.h"
#include "tests/ui/controls/TestCommand.h"
#include "ui/controls/LayoutListeners.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using testing::TestCommand;

class LayoutListenerTest : public ::testing::Test {
 protected:
  // Sixty items in a list 200 high give content well beyond the viewport, so there is a real
  // scroll range. The fixed size and the Top and Left alignment keep the window from stretching
  // the list and removing that range.
  std::shared_ptr<ListView> ScrollingList() {
    std::vector<std::string> items;
    for (int i = 0; i < 60; ++i) items.push_back("item " + std::to_string(i));
    auto list = std::make_shared<ListView>();
    list->SetItemsSource(std::make_shared<ObservableCollection<std::string>>(items));
    list->SetHeight(200);
    list->SetWidth(300);
    list->SetVerticalAlignment(VerticalAlignment::Top);
    list->SetHorizontalAlignment(HorizontalAlignment::Left);
    return list;
  }
  testing::UiTestScope ui;
};

TEST_F(LayoutListenerTest, TheEndAndStartCommandsRunAtTheirStrictThresholds) {
  auto list = ScrollingList();
  auto atEnd = std::make_shared<TestCommand>();
  auto atStart = std::make_shared<TestCommand>();
  ScrollViewerMonitor::SetAtEndCommand(list.get(), atEnd);  // no scroll viewer yet: tried again on load
  ScrollViewerMonitor::SetAtStartCommand(list.get(), atStart);
  ui.window->SetContent(list);
  ui.Pump();
  auto viewer = ScrollViewerMonitor::FindScrollViewer(*list);
  ASSERT_NE(viewer, nullptr);
  double scrollable = viewer->ScrollableHeight();
  // The steps below use offsets close to both ends, so the range must be long enough that being
  // near one end is not also being near the other.
  ASSERT_GT(scrollable, 10);
  struct Step {
    double offset;
    std::size_t ends, starts;
  };
  // The counts are running totals. An offset 1.5 short of the end runs the end command, while
  // exactly 2 short adds nothing. At the start 0.05 runs the start command and exactly 0.1 does
  // not. The last step reaches the end again after leaving it, so the end total goes from 1 to 2.
  for (auto [offset, ends, starts] : {Step{scrollable - 1.5, 1, 0}, Step{scrollable - 2, 1, 0}, Step{0.05, 1, 1},
                                      Step{0.1, 1, 1}, Step{scrollable, 2, 1}}) {
    viewer->ChangeView(std::nullopt, offset);
    ui.Pump();
    EXPECT_EQ(atEnd->runs.size(), ends) << offset;
    EXPECT_EQ(atStart->runs.size(), starts) << offset;
  }
  atEnd->SetCanExecute(false);
  // The viewer stood at the very end, so this moves it to another offset that still counts as the
  // end. The total stays 2 because the command now answers false.
  viewer->ChangeView(std::nullopt, scrollable - 1);
  EXPECT_EQ(atEnd->runs.size(), 2u) << "a command that cannot run is skipped";
}

TEST_F(LayoutListenerTest, AListThatDoesNotScrollOrWhoseBarIsDisabledRunsNothing) {
  auto list = ScrollingList();
  // Replaces the sixty items with one, which fits in the height of 200 and leaves no scroll range.
  list->SetItemsSource(std::make_shared<ObservableCollection<std::string>>(std::vector<std::string>{"one"}));
  ui.window->SetContent(list);
  ui.Pump();
  auto atStart = std::make_shared<TestCommand>();
  auto atEnd = std::make_shared<TestCommand>();
  ScrollViewerMonitor::SetAtStartCommand(list.get(), atStart);
  ScrollViewerMonitor::SetAtEndCommand(list.get(), atEnd);
  auto viewer = ScrollViewerMonitor::FindScrollViewer(*list);
  viewer->ChangeView(std::nullopt, 0);
  // Writing the mirrored offset directly raises its change without a real scroll, which a list
  // this short could not produce. Going to 5 first makes the return to 0 a change of value.
  list->SetValue(ScrollViewerMonitor::VerticalOffsetMirrorProperty(), 5.0);  // as a scroll would
  list->SetValue(ScrollViewerMonitor::VerticalOffsetMirrorProperty(), 0.0);
  EXPECT_TRUE(atEnd->runs.empty()) << "nothing to scroll: never at the end";

  auto disabled = ScrollingList();
  ui.window->SetContent(disabled);
  ui.Pump();
  auto disabledViewer = ScrollViewerMonitor::FindScrollViewer(*disabled);
  // The bar is disabled before the command is set, since the check that follows looks at what
  // setting the command does. No binding on the mirrored offset means that scrolling has no way to
  // reach the command.
  disabledViewer->SetVerticalScrollBarVisibility(ScrollBarVisibility::Disabled);
  auto never = std::make_shared<TestCommand>();
  ScrollViewerMonitor::SetAtEndCommand(disabled.get(), never);
  EXPECT_EQ(disabled->GetBindingExpression(ScrollViewerMonitor::VerticalOffsetMirrorProperty()), nullptr);
  Border notAList;
  EXPECT_THROW(ScrollViewerMonitor::SetAtEndCommand(&notAList, never), platform::ArgumentException);
  EXPECT_THROW(ScrollViewerMonitor::GetAtEndCommand(nullptr), platform::ArgumentNullException);
}

TEST_F(LayoutListenerTest, AStarSizeKeepsOneSideAMultipleOfTheOther) {
  auto canvas = std::make_shared<Canvas>();
  auto element = std::make_shared<Border>();
  canvas->Children().Append(element);
  ui.window->SetContent(canvas);
  ProportionalSizeManager::SetWidth(element.get(), GridLength::Star(2));
  ProportionalSizeManager::SetHeight(element.get(), GridLength::Star(3));
  // The star value is a factor applied to the other side: the width is 2 times the height, so 30
  // gives 60. The height's own factor of 3 is left unused, otherwise each side would keep driving
  // the other.
  element->SetHeight(30);
  ui.Pump();
  EXPECT_EQ(element->Width(), 60) << "with both set, only the width follows";
  // A pixel length is no star size, so the width stops following and the height's factor takes
  // over: 50 times 3 gives 150. The 10 itself is not applied, as the width is set to 50 right
  // after.
  ProportionalSizeManager::SetWidth(element.get(), GridLength::Pixels(10));
  element->SetWidth(50);
  ui.Pump();
  EXPECT_EQ(element->Height(), 150);
  try {
    ProportionalSizeManager::GetWidth(nullptr);
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "control");
  }
}

TEST_F(LayoutListenerTest, APartOfARowShowsOnlyWhileTheRowHasRoomForIt) {
  // A row of a fixed column, a column for the part, and the rest for a name.
  auto row = std::make_shared<Grid>();
  // The middle column is Auto so that it shrinks to nothing when its part collapses, and the star
  // column then takes up the freed space.
  for (auto width : {GridLength::Pixels(80), GridLength::Auto(), GridLength::Star(1)}) {
    ColumnDefinition column;
    column.Width = width;
    row->ColumnDefinitions().push_back(column);
  }
  auto part = std::make_shared<TextBlock>("03 Feb 2001 12:00");
  auto name = std::make_shared<TextBlock>("a rather long name.txt");
  Grid::SetColumn(*part, 1);
  Grid::SetColumn(*name, 2);
  row->Children().Append(part);
  row->Children().Append(name);
  // The limit is set on the part, yet it is compared with the width of the row that holds it.
  RowRoom::SetMinimumRowWidth(part.get(), 480);
  row->SetHorizontalAlignment(HorizontalAlignment::Left);
  ui.window->SetContent(row);
  struct Step {
    double width;
    Visibility part;
  };
  // The limit is inclusive, so a row of exactly 480 shows the part. Going 640, 400, 480 also
  // proves that a collapsed part comes back when the row widens again.
  for (auto step : {Step{640, Visibility::Visible}, Step{400, Visibility::Collapsed}, Step{480, Visibility::Visible}}) {
    SCOPED_TRACE(step.width);
    row->SetWidth(step.width);
    ui.Pump();
    EXPECT_EQ(part->Visibility(), step.part);
    // The name starts after the columns that show and has the rest of the row.
    double at = name->TransformToVisual(row.get()).Transform({0, 0}).X;
    // With the part shown, the name starts at the fixed 80 plus the measured width of the part.
    // Collapsed, the Auto column is zero wide and the name starts at 80.
    EXPECT_EQ(at, step.part == Visibility::Visible ? 80 + part->ActualWidth() : 80);
  }
}

}  // namespace
}  // namespace tarvolin::ui
