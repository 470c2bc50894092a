/*
 * Checks how items controls, list views and grid views turn a source of items into containers,
 * selection, clicks, focus and scroll offsets. A base fixture holds a 400 x 300 window and a small
 * number source; one derived fixture adds a list with a log of selection changes, another a list
 * driven through an input layer. A typical test sets a template and source, shows the control,
 * pumps, acts, and pumps again before reading results. List views need that first pump to have
 * containers, while a plain items control has them once its source is set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentPresenter.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/input/InputLayer.h"
#include "tests/support/CountedRow.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// Reads back what a control shows: the text of each container's first visual child, in item order.
// A container with no child, or whose first child is not a TextBlock, gives "?". The container
// pointer is not checked, so call this only when every item has a container, not on a list that
// keeps just the rows in view.
std::vector<std::string> Texts(ItemsControl& control) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < control.ItemCount(); ++i) {
    auto container = control.ContainerFromIndex(i);
    auto text = std::dynamic_pointer_cast<TextBlock>(container->VisualChildrenCount() ? container->VisualChild(0) : nullptr);
    texts.push_back(text ? text->Text() : "?");
  }
  return texts;
}

// Gives each item a template of its own, with the parity written into the text so that a test can
// see which branch was taken: 3 % 2 is 1, so 3 shows as "odd 3". The value is captured by copy
// because the template runs after this call has returned. Items must be ints, or the any_cast
// throws.
class EvenOddSelector : public DataTemplateSelector {
 protected:
  std::shared_ptr<DataTemplate> SelectTemplateCore(const std::any& item) override {
    int value = std::any_cast<int>(item);
    return std::make_shared<DataTemplate>([value] {
      return std::make_shared<TextBlock>((value % 2 ? "odd " : "even ") + std::to_string(value));
    });
  }
};

// The window is declared first, so it is destroyed last, after the number source and the members
// of derived fixtures.
class ItemsControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui{{400, 300}};
  std::shared_ptr<ObservableCollection<int>> numbers = std::make_shared<ObservableCollection<int>>(std::vector<int>{1, 2});
};

TEST_F(ItemsControlTest, ContainersFollowTheSourceAndTheSelectorPicksEachTemplate) {
  auto control = std::make_shared<ItemsControl>();
  control->SetItemTemplateSelector(std::make_shared<EvenOddSelector>());
  // There is no window and no pump in this test: a plain items control must make its containers
  // from the source alone.
  control->SetItemsSource(numbers);
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"odd 1", "even 2"}));
  // From 1, 2 the append gives 1, 2, 3 and the removal leaves 2, 3, so one check covers both
  // growth at the end and a shift of the indexes.
  numbers->Append(3);
  numbers->RemoveAt(0);
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"even 2", "odd 3"}));
  // The lookups must agree in both directions after the shift: index 1 to container to item 3, and
  // item 2 to container to index 0.
  EXPECT_EQ(std::any_cast<int>(control->ItemFromContainer(control->ContainerFromIndex(1).get())), 3);
  EXPECT_EQ(control->IndexFromContainer(control->ContainerFromItem(std::any(2)).get()), 0);
  auto presenter = std::dynamic_pointer_cast<ContentPresenter>(control->ContainerFromIndex(0));
  ASSERT_NE(presenter, nullptr);
  // The container carries its item as data context, which is what bindings inside a template read
  // from.
  EXPECT_EQ(std::any_cast<int>(presenter->DataContext()), 2);
  // Dropping the source must empty the control and also end its subscription, which the append
  // below tests on the old collection.
  control->SetItemsSource(nullptr);
  EXPECT_EQ(control->ItemCount(), 0u);
  numbers->Append(4);  // no longer followed
  EXPECT_EQ(control->ItemCount(), 0u);
}

TEST_F(ItemsControlTest, OwnItemsAreShownWithoutASourceAndElementsAreTheirOwnContainers) {
  auto control = std::make_shared<ItemsControl>();
  auto element = std::make_shared<TextBlock>("self");
  control->Items().Append(std::string("text"));
  // std::any matches on the exact stored type, so the element goes in as a pointer to
  // DependencyObject, not as the TextBlock pointer that make_shared returned.
  control->Items().Append(std::any(std::shared_ptr<DependencyObject>(element)));
  ui.window->SetContent(control);
  ui.Pump();
  EXPECT_EQ(control->ItemCount(), 2u);
  EXPECT_EQ(control->ContainerFromIndex(1), element);
  // The string gets a container with a TextBlock inside. The element is its own container, and
  // Texts looks one level below it, finds no TextBlock and reports "?".
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"text", "?"}));
  EXPECT_NE(std::dynamic_pointer_cast<StackPanel>(control->ItemsPanelRoot()), nullptr);
}

// Shows a list of 1, 2, 3 and logs each selection change as one string, so a test can compare the
// number, order and content of the events in a single check.
class ListViewTest : public ItemsControlTest {
 protected:
  void SetUp() override {
    list->SetItemsSource(numbers);
    numbers->Append(3);
    // A list view makes containers for the items in view only: show it.
    ui.window->SetContent(list);
    ui.Pump();
    // The handler is added after the first pump, so the log starts empty whatever showing the list
    // may raise. Added items come first in an entry: moving the selection from 1 to 3 is logged as
    // "+3-1".
    list->SelectionChanged.Add([this](const std::any&, const SelectionChangedEventArgs& e) {
      std::string entry;
      for (auto& a : e.AddedItems) entry += "+" + std::to_string(std::any_cast<int>(a));
      for (auto& r : e.RemovedItems) entry += "-" + std::to_string(std::any_cast<int>(r));
      changes.push_back(entry);
    });
  }
  // The row must have a container and that container must be a ListViewItem, since neither pointer
  // is checked. Three rows fit the window easily, so that holds for this fixture.
  bool IsSelected(std::size_t index) {
    return std::dynamic_pointer_cast<ListViewItem>(list->ContainerFromIndex(index))->IsSelected();
  }
  std::shared_ptr<ListView> list = std::make_shared<ListView>();
  std::vector<std::string> changes;
};

// In the default mode a second tap replaces the first selection within one event, "+3-1". In
// Multiple mode a tap toggles its own row: the tap on 1 adds it, the tap on 3 removes it, and 1 is
// left.
TEST_F(ListViewTest, TapsSelectByModeAndRaiseOneChangePerTap) {
  list->ContainerFromIndex(0)->RaiseTapped();
  list->ContainerFromIndex(2)->RaiseTapped();
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(std::any_cast<int>(list->SelectedItem()), 3);
  EXPECT_TRUE(IsSelected(2));
  EXPECT_FALSE(IsSelected(0));
  // Switching the mode keeps 3 selected and raises nothing: the log below has four entries for
  // four taps.
  list->SetSelectionMode(ListViewSelectionMode::Multiple);
  list->ContainerFromIndex(0)->RaiseTapped();
  list->ContainerFromIndex(2)->RaiseTapped();
  EXPECT_EQ(list->SelectedItems().Size(), 1u);
  EXPECT_EQ(changes, (std::vector<std::string>{"+1", "+3-1", "+1", "-3"}));
}

TEST_F(ListViewTest, SelectedItemsIsLiveInMultipleModeAndRefusedOtherwise) {
  // Outside Multiple mode the collection refuses direct edits, even a Clear while nothing is
  // selected.
  EXPECT_THROW(list->SelectedItems().Clear(), InvalidOperationException);
  list->SetSelectionMode(ListViewSelectionMode::Multiple);
  // Items are given by value, not by index: 2 stands at index 1, which is why row 1 becomes
  // selected.
  list->SelectedItems().Append(2);
  list->SelectedItems().Append(3);
  list->SelectedItems().Append(9);  // not an item of the list
  EXPECT_TRUE(IsSelected(1));
  // With 2 and 3 both selected, SelectedIndex reports the first of them.
  EXPECT_EQ(list->SelectedIndex(), 1);
  numbers->Remove(2);  // an item leaving the list leaves the selection
  // Only 3 is left, so the 9 appended above was not kept either; it has no entry in the log below.
  EXPECT_EQ(list->SelectedItems().Size(), 1u);
  list->SelectedItems().Clear();
  EXPECT_EQ(list->SelectedIndex(), -1);
  EXPECT_EQ(changes, (std::vector<std::string>{"+2", "+3", "-2", "-3"}));
}

// Bounds the work by counting row comparisons instead of measuring time, so the result does not
// depend on the speed of the machine. Searching the whole list once for each selected row would
// take millions of comparisons with 2000 rows; the limit is 20 x 2000 = 40,000.
TEST_F(ItemsControlTest, SelectingAllAndLosingSelectedItemsCostsInProportionToTheItems) {
  using testing::CountedRow;
  constexpr int kRows = 2000;
  std::vector<CountedRow> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({i});
  auto source = std::make_shared<ObservableCollection<CountedRow>>(rows);
  auto list = std::make_shared<ListView>();
  list->SetSelectionMode(ListViewSelectionMode::Multiple);
  list->SetItemsSource(source);
  ui.window->SetContent(list);
  ui.Pump();
  int changes = 0;
  list->SelectionChanged.Add([&](const std::any&, const SelectionChangedEventArgs&) { ++changes; });

  // The counter is static and shared, so it is cleared after the setup; what building and showing
  // the list costs is not counted.
  CountedRow::comparisons = 0;
  list->SelectedItems().Append(rows[7]);
  list->SelectAll();
  source->RemoveAt(0);  // a selected item leaves the list, and with it the selection
  // With row 0 gone, ids 1 to 1999 remain. This drops the 1000 odd ones at once and must raise one
  // change, not 1000.
  source->RemoveWhere([](const CountedRow& row) { return row.id % 2 == 1; });
  list->SelectedItems().RemoveRange({std::any(rows[2]), std::any(rows[4])});
  // A few passes over the list for each change, never one per selected item.
  EXPECT_LT(CountedRow::comparisons, 20L * kRows);
  // 2000 / 2 = 1000 even rows, less row 0 and the deselected rows 2 and 4, leaves 997.
  EXPECT_EQ(list->SelectedItems().Size(), static_cast<std::size_t>(kRows / 2 - 3));
  EXPECT_EQ(list->SelectedIndex(), 2) << "row 6 now stands third";
  // One change for each of the five operations: append, select all, remove one, remove many,
  // remove a range of the selection.
  EXPECT_EQ(changes, 5);
}

// With item clicks enabled, Enter reports the item and its container to the ItemClick handler and
// leaves the selection alone, so the change log stays empty.
TEST_F(ListViewTest, ItemClickTakesThePlaceOfSelectionWhenEnabled) {
  list->SetIsItemClickEnabled(true);
  std::vector<int> clicked;
  list->ItemClick.Add([&](const std::any&, const ItemClickEventArgs& e) {
    clicked.push_back(std::any_cast<int>(e.ClickedItem));
    EXPECT_EQ(e.OriginalSource, list->ContainerFromIndex(1).get());
  });
  // The key goes straight to the container of the second row, whose item is 2; no focus or input
  // layer is involved.
  list->ContainerFromIndex(1)->RaiseKeyPress(VirtualKey::Enter);
  EXPECT_EQ(clicked, std::vector<int>{2});
  EXPECT_TRUE(changes.empty());
}

// Boxes of 100 x 100 in a width of 400 make four columns, so ten items fill rows of 4, 4 and 2.
// The later positions and extents follow from that.
TEST_F(ItemsControlTest, GridViewsWrapTheirItemsAndScrollViewersClampTheirOffsets) {
  auto grid = std::make_shared<GridView>();
  std::vector<int> many;
  for (int i = 0; i < 10; ++i) many.push_back(i);
  grid->SetItemsSource(std::make_shared<ObservableCollection<int>>(many));
  grid->SetItemTemplate(std::make_shared<DataTemplate>([] {
    auto box = std::make_shared<TextBlock>("x");
    box->SetWidth(100);
    box->SetHeight(100);
    return box;
  }));
  ui.window->SetContent(grid);
  ui.Pump();
  auto wrap = std::dynamic_pointer_cast<ItemsWrapGrid>(grid->ItemsPanelRoot());
  ASSERT_NE(wrap, nullptr);
  // Item 5 is in the second row (5 / 4 = 1) and second column (5 % 4 = 1), hence 100, 100.
  EXPECT_EQ(grid->ContainerFromIndex(5)->TransformToVisual(wrap.get()).Transform({0, 0}), (Point{100, 100}));
  auto viewer = grid->ScrollViewer();
  ASSERT_NE(viewer, nullptr);
  // Three rows of 100 fill the 300 pixel window exactly, so there is nothing to scroll until the
  // window is made lower.
  EXPECT_EQ(viewer->ExtentHeight(), 300);
  EXPECT_EQ(viewer->ScrollableHeight(), 0);
  ui.window->SetSize({400, 150});
  ui.Pump();
  EXPECT_EQ(viewer->ScrollableHeight(), 150);
  // The request for 500 is cut to the largest offset, 300 - 150 = 150. The result tells whether
  // the view moved, so asking for 150 again returns false.
  EXPECT_TRUE(viewer->ChangeView(std::nullopt, 500));
  EXPECT_EQ(viewer->VerticalOffset(), 150);
  EXPECT_FALSE(viewer->ChangeView(std::nullopt, 150));
  ui.Pump();
  // Item 4 starts the second row at y 100; scrolled by 150 it stands at -50 relative to the grid.
  EXPECT_EQ(grid->ContainerFromIndex(4)->TransformToVisual(grid.get()).Transform({0, 0}), (Point{0, -50}));
}

/// An item template that counts the rows it builds.
std::shared_ptr<DataTemplate> CountingTemplate(int& built) {
  // The counter is captured by reference, so it must stay alive for as long as the template may
  // still build rows.
  return std::make_shared<DataTemplate>([&built] {
    ++built;
    auto text = std::make_shared<TextBlock>();
    text->SetBinding(TextBlock::TextProperty(), Binding(""));
    // The fixed height makes positions predictable: a 300 pixel view holds 300 / 20 = 15 rows.
    text->SetHeight(20);
    return text;
  });
}

TEST_F(ItemsControlTest, ChangesOfTheSourceTouchOnlyTheContainersOfTheItemsThatChanged) {
  auto control = std::make_shared<ItemsControl>();
  int built = 0;
  control->SetItemTemplate(CountingTemplate(built));
  auto source = std::make_shared<ObservableCollection<int>>(std::vector<int>{10, 20, 30});
  control->SetItemsSource(source);
  EXPECT_EQ(built, 3);
  // Holding these pointers also keeps both containers alive, so a container built later cannot
  // reuse an address and pass for one of them in the final check.
  auto second = control->ContainerFromIndex(1), third = control->ContainerFromIndex(2);
  struct Step {
    std::string name;
    std::function<void()> change;
    std::vector<int> items;
    int newContainers;
  };
  // The steps build on one another: each list of items is the result of its change applied to the
  // list before it. The last number is how many rows the change may build, so a move costs one new
  // container and a removal none.
  const std::vector<Step> steps{
      {"append", [&] { source->Append(40); }, {10, 20, 30, 40}, 1},
      {"insert at the front", [&] { source->InsertAt(0, 5); }, {5, 10, 20, 30, 40}, 1},
      {"remove", [&] { source->RemoveAt(1); }, {5, 20, 30, 40}, 0},
      {"replace", [&] { source->SetAt(3, 45); }, {5, 20, 30, 45}, 1},
      {"move", [&] { source->Move(0, 3); }, {20, 30, 45, 5}, 1},
  };
  for (const auto& step : steps) {
    // The count is compared as a difference, because the counter keeps running through all the
    // steps.
    int before = built;
    step.change();
    EXPECT_EQ(built - before, step.newContainers) << step.name;
    std::vector<int> shown;
    for (std::size_t i = 0; i < control->ItemCount(); ++i) {
      auto presenter = std::dynamic_pointer_cast<ContentPresenter>(control->ContainerFromIndex(i));
      ASSERT_NE(presenter, nullptr) << step.name;
      EXPECT_EQ(control->ItemsPanelRoot()->Children().GetAt(i), presenter)
          << step.name;  // panel in item order
      shown.push_back(std::any_cast<int>(presenter->Content()));
    }
    EXPECT_EQ(shown, step.items) << step.name;
  }
  EXPECT_EQ(control->ContainerFromIndex(0), second);  // 20 kept its container through every step
  EXPECT_EQ(control->ContainerFromIndex(1), third);
}

// Rows exist just around the view, while the extent still covers the whole source: 100,000 rows x
// 20 pixels = 2,000,000.
TEST_F(ItemsControlTest, AListViewKeepsContainersOnlyForTheRowsInView) {
  auto list = std::make_shared<ListView>();
  int built = 0;
  list->SetItemTemplate(CountingTemplate(built));
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("entry " + std::to_string(i));
  auto source = std::make_shared<ObservableCollection<std::string>>(names);
  list->SetItemsSource(source);
  ui.window->SetContent(list);  // 400 x 300: 15 rows of 20 in view
  ui.Pump();
  auto viewer = list->ScrollViewer();
  EXPECT_EQ(viewer->ExtentHeight(), 2000000);
  auto realized = list->RealizedContainers().size();
  // At least the 15 visible rows need containers. The upper limit allows for a few kept beyond the
  // edges without fixing their exact number.
  EXPECT_GE(realized, 15u);
  EXPECT_LE(realized, 25u);
  EXPECT_EQ(list->ItemsPanelRoot()->Children().Size(), realized);
  // Asking for a row far outside the view gives null; the lookup does not create a container.
  EXPECT_EQ(list->ContainerFromIndex(5000), nullptr);

  viewer->ChangeView(std::nullopt, 100000.0);  // row 5,000 at the top
  ui.Pump();
  auto row = list->ContainerFromIndex(5000);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->TransformToVisual(list.get()).Transform({0, 0}), (Point{0, 0}));
  EXPECT_EQ(list->ContainerFromIndex(0), nullptr);
  EXPECT_LE(list->RealizedContainers().size(), 25u);

  // The counter restarts here and covers both changes below, so the single row built is the total
  // for the append and the insertion together.
  built = 0;
  source->Append("the last one");  // out of view: nothing is built
  source->InsertAt(4990, "above the view");
  ui.Pump();
  EXPECT_EQ(built, 1);                             // only the row pushed into the few kept above the view
  EXPECT_EQ(list->ContainerFromIndex(5001), row);  // the rows in view shifted down by one, kept
  // Two rows were added, so the extent is 100,002 x 20, although neither of them had to be built.
  EXPECT_EQ(viewer->ExtentHeight(), 2000040);
}

// A list of `count` 20-pixel rows in a 400 x 300 window (15 rows in view), and the input layer a person
// drives it through.
class ListNavigationTest : public ItemsControlTest {
 protected:
  // Call this before touching rows: the pump at its end gives the first rows their containers,
  // which tests then fetch by index to set the focus.
  void Show(int count) {
    list->SetItemTemplate(CountingTemplate(built));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("entry " + std::to_string(i));
    list->SetItemsSource(std::make_shared<ObservableCollection<std::string>>(names));
    ui.window->SetContent(list);
    ui.Pump();
  }
  // Gives the focus as an item index instead of a container, so tests can compare it with a row
  // number even after scrolling.
  int Focused() const { return list->IndexFromElement(ui.window->FocusedElement().get()); }
  // Whether the item's row lies wholly inside the list's view.
  bool InView(int index) const {
    // A row without a container counts as out of view. Both edges are tested: at offset 0, row 14
    // spans 280 to 300 and just fits, while row 15 would end at 320 and fail.
    auto row = list->ContainerFromIndex(static_cast<std::size_t>(index));
    if (!row) return false;
    double top = row->TransformToVisual(list->ScrollViewer().get()).Transform({0, 0}).Y;
    return top >= 0 && top + row->RenderSize().Height <= list->ScrollViewer()->ViewportHeight();
  }
  // The presses go in together with one pump after the last, so moving over many rows must not
  // depend on a layout between keys.
  void Press(VirtualKey key, int times = 1) {
    for (int i = 0; i < times; ++i) input.KeyPress(key);
    ui.Pump();
  }

  std::shared_ptr<ListView> list = std::make_shared<ListView>();
  int built = 0;
  // Built on the window of the base fixture, which exists before the members of this class are
  // initialised.
  input::InputLayer input{ui.window};
};

// Each step starts where the last one ended. A page is 15 rows: 26 + 15 = 41, and two pages up
// from there give 11. Down on row 999 and Up on row 0 stay where they are.
TEST_F(ListNavigationTest, KeysMoveTheFocusByItemIndexAndTheFocusedItemIsAlwaysInView) {
  Show(1000);
  ASSERT_TRUE(list->ContainerFromIndex(0)->Focus(FocusState::Keyboard));
  struct Step {
    VirtualKey key;
    int times;
    int expected;
  };
  // Down past the last row in view, down past the rows kept beyond it, a page down and up, the ends.
  const std::vector<Step> steps = {
      {VirtualKey::Down, 14, 14}, {VirtualKey::Down, 12, 26},  {VirtualKey::PageDown, 1, 41},
      {VirtualKey::PageUp, 2, 11}, {VirtualKey::End, 1, 999},  {VirtualKey::Down, 1, 999},
      {VirtualKey::Up, 3, 996},    {VirtualKey::Home, 1, 0},   {VirtualKey::Up, 1, 0},
  };
  for (const auto& step : steps) {
    Press(step.key, step.times);
    SCOPED_TRACE(step.expected);
    EXPECT_EQ(Focused(), step.expected);
    EXPECT_TRUE(InView(step.expected));
  }
  EXPECT_LE(list->RealizedContainers().size(), 25u);  // still only the rows in view have containers
}

TEST_F(ListNavigationTest, DownFromAClickedRowAfterScrollingGoesToTheNextItem) {
  Show(100000);
  for (int i = 0; i < 10; ++i) input.PointerWheel({100, 100}, 1);
  ui.Pump();
  EXPECT_EQ(list->ScrollViewer()->VerticalOffset(), 10 * 3 * 20);  // a notch is three rows
  // The row drawn at y 50 is item 30 + 2; a click there takes it, then Down goes on from it.
  input.PointerPressed({100, 50}, input::PointerButton::Left);
  input.PointerReleased({100, 50}, input::PointerButton::Left);
  ui.Pump();
  EXPECT_EQ(Focused(), 32);
  // The offset of 600 puts rows 30 to 44 in view, so 20 presses from row 32 run past the lower
  // edge and the list has to scroll along.
  Press(VirtualKey::Down, 20);
  EXPECT_EQ(Focused(), 52);
  EXPECT_TRUE(InView(52));
}

TEST_F(ListNavigationTest, ABurstOfWheelNotchesIsOneMoveAndOneLayout) {
  Show(1000);
  auto viewer = list->ScrollViewer();
  // The handlers are added after Show, so the move and layout counts cover the burst alone.
  int moves = 0, layouts = 0;
  viewer->ViewChanged.Add([&](const std::any&, const EventArgs&) { ++moves; });
  list->LayoutUpdated.Add([&](const std::any&, const EventArgs&) { ++layouts; });
  // A wheel spun fast: 100 notches down and 10 back up, and a touchpad's few pixels, all queued at once.
  for (int i = 0; i < 100; ++i) input.PointerWheel({100, 100}, 1);
  for (int i = 0; i < 10; ++i) input.PointerWheel({100, 100}, -1);
  input.PointerScroll({100, 100}, 7);
  ui.Pump();
  // 100 - 10 = 90 notches of three 20 pixel rows make 5400, plus the touchpad's 7 pixels.
  EXPECT_EQ(viewer->VerticalOffset(), 90 * 3 * 20 + 7);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(layouts, 1);
  EXPECT_LE(list->RealizedContainers().size(), 25u);

  // A back end drawing on its own clock applies them at its frame; a click first applies what came
  // before it, so it lands on the row the person saw move under the pointer.
  input.SetScrollAppliedAtFrames(true);
  input.PointerWheel({100, 100}, -30);
  ui.Pump();
  // The pump leaves the offset alone in this mode; the 30 notches wait until ApplyPendingScroll
  // takes 1800 off, from 5407 to 3607.
  EXPECT_EQ(viewer->VerticalOffset(), 90 * 3 * 20 + 7);
  input.ApplyPendingScroll();
  EXPECT_EQ(viewer->VerticalOffset(), 60 * 3 * 20 + 7);
  input.PointerWheel({100, 100}, -60);  // back to the top
  input.PointerPressed({100, 50}, input::PointerButton::Left);
  input.PointerReleased({100, 50}, input::PointerButton::Left);
  ui.Pump();
  // The press first applied the 60 waiting notches, 3607 - 3600 = 7, so y 50 falls at 57 in the
  // content, which is row 2. At the old offset the same point would have been row 182.
  EXPECT_EQ(Focused(), 2);
}

TEST_F(ListNavigationTest, TheWheelScrollsAwayFromTheFocusedRow) {
  Show(1000);
  ASSERT_TRUE(list->ContainerFromIndex(0)->Focus(FocusState::Keyboard));
  ui.Pump();
  // Pumping after each notch gives layout a chance to pull the view back to the focused row, and
  // the offset check in each round would show it.
  for (int i = 1; i <= 10; ++i) {
    input.PointerWheel({100, 100}, 1);
    ui.Pump();
    EXPECT_EQ(list->ScrollViewer()->VerticalOffset(), i * 3 * 20);
  }
  EXPECT_EQ(Focused(), 0);  // the focus stays on its item, out of view
}

TEST_F(ListNavigationTest, TheScrollBarsThumbDragsAndItsTrackPages) {
  Show(1000);
  auto viewer = list->ScrollViewer();
  auto bar = viewer->Bar(true);
  ASSERT_TRUE(bar.Shown);
  // The rectangles are a copy taken while the list is at the top, and the press lands two pixels
  // inside the thumb's corner. The track's position is reused after the drag.
  Point onThumb{bar.Thumb.X + 2, bar.Thumb.Y + 2};
  input.PointerPressed(onThumb, input::PointerButton::Left);
  // The thumb can travel the track's height less its own, so half of that distance must mean half
  // of the scrollable height. One pixel of tolerance covers rounding.
  input.PointerMoved({onThumb.X, onThumb.Y + (bar.Track.Height - bar.Thumb.Height) / 2});
  ui.Pump();
  EXPECT_NEAR(viewer->VerticalOffset(), viewer->ScrollableHeight() / 2, 1);
  input.PointerMoved({onThumb.X, 10000});  // dragged past the end: the end
  input.PointerReleased({onThumb.X, 10000}, input::PointerButton::Left);
  ui.Pump();
  EXPECT_EQ(viewer->VerticalOffset(), viewer->ScrollableHeight());
  EXPECT_EQ(ui.window->FocusedElement(), nullptr);  // the press took no row under the bar

  // A press on the track above the thumb pages up by one view.
  double before = viewer->VerticalOffset();
  // After the drag the thumb is at the bottom, so y 5 lies on the free track above it.
  input.PointerPressed({bar.Track.X + 2, 5}, input::PointerButton::Left);
  input.PointerReleased({bar.Track.X + 2, 5}, input::PointerButton::Left);
  ui.Pump();
  EXPECT_EQ(viewer->VerticalOffset(), before - viewer->ViewportHeight());
}

TEST_F(ListNavigationTest, AClickTakesARowAndADoubleClickOrEnterOpensItOnce) {
  Show(100);
  list->SetIsItemClickEnabled(true);
  std::vector<int> opened;
  list->ItemClick.Add([&](const std::any&, const ItemClickEventArgs& e) {
    // Items are distinct strings, so the index found for a clicked item is unambiguous.
    opened.push_back(list->IndexOfItem(e.ClickedItem));
  });
  auto click = [&](Point at) {
    input.PointerPressed(at, input::PointerButton::Left);
    input.PointerReleased(at, input::PointerButton::Left);
    ui.Pump();
  };
  click({100, 50});
  EXPECT_EQ(Focused(), 2) << "a click takes the row";
  EXPECT_TRUE(opened.empty()) << "and opens nothing";
  // The second click is one pixel off the first and still makes a double click; the pointer need
  // not stay perfectly still.
  click({101, 51});
  EXPECT_EQ(opened, std::vector<int>{2}) << "the double click opens it";
  click({100, 50});
  EXPECT_EQ(opened.size(), 1u) << "a third quick click is a new single click";
  // Sets the next clicks apart in time from the earlier ones, so they cannot join them. y 70 is
  // row 3.
  ui.Advance(std::chrono::seconds(1));
  click({100, 70});
  ui.Advance(std::chrono::milliseconds(600));
  click({100, 70});
  EXPECT_EQ(opened.size(), 1u) << "two slow clicks are two single clicks";
  // No time passes before this click, so what keeps it from being a double click is that it lands
  // on row 0 instead of row 3.
  click({100, 10});
  EXPECT_EQ(opened.size(), 1u) << "a quick click on another row is a single click";
  Press(VirtualKey::Enter);
  // Enter opens row 0, which the last click had focused; the double click on row 2 is the other
  // entry.
  EXPECT_EQ(opened, (std::vector<int>{2, 0}));
}

// Show is not used because the list has to stand between two buttons. Tab goes in and out of the
// list as a whole, and the list remembers its current row, so 20,000 rows cost one stop.
TEST_F(ListNavigationTest, AListIsOneTabStopEnteredAtItsCurrentRow) {
  list->SetItemTemplate(CountingTemplate(built));
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) names.push_back("entry " + std::to_string(i));
  list->SetItemsSource(std::make_shared<ObservableCollection<std::string>>(names));
  list->SetHeight(200);
  auto before = std::make_shared<Button>();
  auto after = std::make_shared<Button>();
  auto panel = std::make_shared<StackPanel>();
  panel->Children().Append(before);
  panel->Children().Append(list);
  // What only shows takes no stop: an idle ring is drawn as nothing, and the focus would vanish on it.
  panel->Children().Append(std::make_shared<ProgressRing>());
  panel->Children().Append(std::make_shared<ProgressBar>());
  panel->Children().Append(after);
  ui.window->SetContent(panel);
  ui.Pump();
  ASSERT_TRUE(before->Focus(FocusState::Keyboard));
  Press(VirtualKey::Tab);
  EXPECT_EQ(Focused(), 0) << "Tab enters the list at its first row";
  Press(VirtualKey::Tab);
  EXPECT_EQ(ui.window->FocusedElement(), after) << "and leaves it with the next press";
  // Sent to the input layer directly, since Press has no way to pass a modifier.
  input.KeyPress(VirtualKey::Tab, VirtualKeyModifiers::Shift);
  ui.Pump();
  EXPECT_EQ(Focused(), 0);
  Press(VirtualKey::Down, 5);
  Press(VirtualKey::Tab);
  EXPECT_EQ(ui.window->FocusedElement(), after);
  input.KeyPress(VirtualKey::Tab, VirtualKeyModifiers::Shift);
  ui.Pump();
  EXPECT_EQ(Focused(), 5) << "back on the row it was on";
  // From row 5, Shift and Tab must go to the button before the list and not to row 4.
  input.KeyPress(VirtualKey::Tab, VirtualKeyModifiers::Shift);
  ui.Pump();
  EXPECT_EQ(ui.window->FocusedElement(), before);
}

TEST_F(ListNavigationTest, HomeEndAndAResizeBringTheFocusedRowBackIntoView) {
  Show(1000);
  ASSERT_TRUE(list->ContainerFromIndex(0)->Focus(FocusState::Keyboard));
  // Ten notches move the view 600 pixels, so row 0 is out of view while it keeps the focus. The
  // assertion below makes sure of that, or the check after Home would prove nothing.
  input.PointerWheel({100, 100}, 10);
  ui.Pump();
  ASSERT_FALSE(InView(0));
  // The focus is already on row 0, so this key changes no focus and must still scroll.
  Press(VirtualKey::Home);
  EXPECT_EQ(Focused(), 0);
  EXPECT_TRUE(InView(0)) << "Home on the first row brings it back into view";
  Press(VirtualKey::End);
  input.PointerWheel({100, 100}, -10);
  ui.Pump();
  ASSERT_FALSE(InView(999));
  Press(VirtualKey::End);
  EXPECT_TRUE(InView(999)) << "End on the last row likewise";

  Press(VirtualKey::Home);
  Press(VirtualKey::Down, 14);  // the lowest row in view
  ASSERT_TRUE(InView(14));
  // Only 150 pixels remain. At offset 0, row 14 would start at 280, below the lower edge, so the
  // list must scroll to keep it in view.
  input.Resize({400, 150});
  ui.Pump();
  EXPECT_EQ(Focused(), 14);
  EXPECT_TRUE(InView(14)) << "a lower window keeps the focused row in view";
}

}  // namespace
}  // namespace tarvolin::platform::ui
