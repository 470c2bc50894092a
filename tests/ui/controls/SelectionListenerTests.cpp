/*
 * Tests the listener that keeps a list control's selection and a bound collection equal in both
 * directions. Setting the items only stores the collection; turning tracking on selects them and
 * attaches a helper that carries later changes each way. A new collection or a restart of tracking
 * replaces that helper, and the old one must let go of its collection, or stale changes would
 * still reach the control. The same tracking also opens and closes an associated app bar. The
 * fixture provides a shown, multiple-selection list of five strings.
 */
#include <gtest/gtest.h>

#include "platform/ui/Grid.h"
#include "platform/ui/ObservableCollection.h"
#include "tests/support/CountedRow.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/SelectionListener.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using Strings = ObservableCollection<std::string>;

class SelectionListenerTest : public ::testing::Test {
 protected:
  // Multiple mode is set first because tracking refuses a single-selection list. The list is shown
  // and pumped here so that each test starts with a loaded control.
  SelectionListenerTest() {
    source = std::make_shared<Strings>(std::vector<std::string>{"a", "b", "c", "d", "e"});
    list = std::make_shared<ListView>();
    list->SetSelectionMode(ListViewSelectionMode::Multiple);
    list->SetItemsSource(source);
    ui.window->SetContent(list);
    ui.Pump();
  }
  // Returns the names in the order in which they were selected, not in the order of the source
  // list, so the comparisons below also check order.
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (const auto& item : list->SelectedItems().Items()) names.push_back(std::any_cast<std::string>(item));
    return names;
  }
  static std::shared_ptr<Strings> Bound(std::vector<std::string> items) { return std::make_shared<Strings>(std::move(items)); }
  // Reads the helper attached to the element, which is null when none is. Tests use it to see when
  // a helper is replaced or removed.
  static std::shared_ptr<CoupleItemsHelper> Helper(DependencyObject& d) {
    return d.Get<std::shared_ptr<CoupleItemsHelper>>(SelectionListener::CoupleItemsHelperProperty());
  }

  testing::UiTestScope ui;
  std::shared_ptr<Strings> source;
  std::shared_ptr<ListView> list;
};

using V = std::vector<std::string>;

TEST_F(SelectionListenerTest, TrackingSelectsTheBoundItemsAndMirrorsBothWays) {
  // Deliberately not in source order: the selection has to follow the order of the bound list.
  auto bound = Bound({"c", "a", "d"});
  SelectionListener::SetItems(list.get(), bound);
  EXPECT_TRUE(Selected().empty()) << "nothing happens before tracking is on";
  SelectionListener::SetIsTrack(list.get(), true);
  EXPECT_EQ(Selected(), (V{"c", "a", "d"}));
  EXPECT_EQ(bound->Items(), (V{"c", "a", "d"}));

  list->SelectedItems().Append(std::string("e"));  // the control reaches the list
  EXPECT_EQ(bound->Items(), (V{"c", "a", "d", "e"}));
  list->SelectedItems().Remove(std::string("a"));
  EXPECT_EQ(bound->Items(), (V{"c", "d", "e"}));

  bound->Append("b");  // the list reaches the control
  EXPECT_EQ(Selected(), (V{"c", "d", "e", "b"}));
  bound->Remove("d");
  EXPECT_EQ(Selected(), (V{"c", "e", "b"}));
  // The bound list is c, e, b at this point. The move makes it e, b, c and the replacement a, b,
  // c, while the selection stays at c, e, b. The two differ until the Clear that follows.
  bound->Move(0, 2);
  bound->SetAt(0, "a");
  EXPECT_EQ(Selected(), (V{"c", "e", "b"})) << "moves and replacements change nothing";
  bound->Clear();
  EXPECT_TRUE(Selected().empty());

  SelectionListener::SetIsTrack(list.get(), false);
  list->SelectedItems().Append(std::string("a"));
  EXPECT_TRUE(bound->Items().empty()) << "tracking off: the control no longer reaches the list";
}

// Guards the cost of large selections. Rows count their comparisons, so work that grows with the
// square of the row count shows up as a number and not as a slow test.
TEST_F(SelectionListenerTest, SelectingAllOfALongListIsOnePassEachWay) {
  using testing::CountedRow;
  using Rows = ObservableCollection<CountedRow>;
  constexpr int kRows = 2000;
  std::vector<CountedRow> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({i});
  list->SetItemsSource(std::make_shared<Rows>(rows));
  auto bound = std::make_shared<Rows>();
  SelectionListener::SetItems(list.get(), bound);
  SelectionListener::SetIsTrack(list.get(), true);
  int changes = 0;
  // Subscribed after tracking is on, so it counts just the changes that the selection causes in
  // the bound list.
  bound->CollectionChanged().Add([&](const std::any&, const NotifyCollectionChangedEventArgs&) { ++changes; });

  CountedRow::comparisons = 0;
  list->SelectAll();  // the control reaches the list in one change
  EXPECT_EQ(bound->Size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(changes, 1);
  // Clearing the bound list empties the selection too, so the range appended next selects the rows
  // anew from the list's side.
  bound->Clear();
  bound->AppendRange(rows);  // and the list reaches the control
  EXPECT_EQ(list->SelectedItems().Size(), static_cast<std::size_t>(kRows));
  // Removes the even ids, leaving 1000 of the 2000 rows. The first one left is id 1, which shows
  // that the order survived.
  bound->RemoveWhere([](const CountedRow& row) { return row.id % 2 == 0; });
  EXPECT_EQ(list->SelectedItems().Size(), static_cast<std::size_t>(kRows / 2));
  EXPECT_EQ(std::any_cast<CountedRow>(list->SelectedItems().GetAt(0)).id, 1);
  // The limit is 40,000 comparisons for all the steps above. Searching the list once per row would
  // need about 2,000,000 for a single step.
  EXPECT_LT(CountedRow::comparisons, 20L * kRows);
}

TEST_F(SelectionListenerTest, ANewBoundListRebuildsTheSelectionAndKeepsItsItems) {
  auto first = Bound({"a", "b"});
  SelectionListener::SetItems(list.get(), first);
  SelectionListener::SetIsTrack(list.get(), true);
  // Held here so that it can still be examined after the listener has replaced it.
  auto firstHelper = Helper(*list);
  auto second = Bound({"b", "c"});
  // Rebuilding the selection deselects the old items. That must not be mirrored into either list,
  // or b would vanish from the new one and the old one would lose its contents.
  SelectionListener::SetItems(list.get(), second);
  EXPECT_EQ(Selected(), (V{"b", "c"}));
  EXPECT_EQ(second->Items(), (V{"b", "c"})) << "the item the old selection shared stays in the new list";
  EXPECT_EQ(first->Items(), (V{"a", "b"}));
  EXPECT_EQ(firstHelper->Collection(), nullptr);
  first->Append("d");
  EXPECT_EQ(Selected(), (V{"b", "c"})) << "the old list no longer reaches the control";

  // A null list removes the helper but leaves the selection as it stands.
  SelectionListener::SetItems(list.get(), nullptr);
  EXPECT_EQ(Selected(), (V{"b", "c"}));
  EXPECT_EQ(Helper(*list), nullptr);
}

TEST_F(SelectionListenerTest, TrackingOnAgainDropsThePreviousHelperAndListensOnce) {
  auto bound = Bound({"a"});
  SelectionListener::SetItems(list.get(), bound);
  SelectionListener::SetIsTrack(list.get(), true);
  auto firstHelper = Helper(*list);
  // Off and on again must give a new helper. If the old subscription stayed, the control would
  // have two handlers and one selected item could be added to the bound list twice.
  SelectionListener::SetIsTrack(list.get(), false);
  SelectionListener::SetIsTrack(list.get(), true);
  EXPECT_NE(Helper(*list), firstHelper);
  EXPECT_EQ(firstHelper->Collection(), nullptr);
  EXPECT_EQ(list->SelectionChanged.HandlerCount(), 1u) << "one wrapper";
  list->SelectedItems().Append(std::string("b"));
  EXPECT_EQ(bound->Items(), (V{"a", "b"}));
}

TEST_F(SelectionListenerTest, AnAssociatedAppBarStaysOpenWhileAnythingIsSelected) {
  auto appBar = std::make_shared<AppBar>();
  SelectionListener::SetAssociatedAppBar(list.get(), appBar);
  // No items are bound here: tracking alone is enough to drive the app bar.
  SelectionListener::SetIsTrack(list.get(), true);
  list->SelectedItems().Append(std::string("a"));
  EXPECT_TRUE(appBar->IsSticky());
  EXPECT_TRUE(appBar->IsOpen());
  list->SelectedItems().Append(std::string("b"));
  // One item, b, is still selected, so the bar stays open. It closes and stops being sticky when
  // the last one goes.
  list->SelectedItems().Remove(std::string("a"));
  EXPECT_TRUE(appBar->IsOpen());
  list->SelectedItems().Remove(std::string("b"));
  EXPECT_FALSE(appBar->IsSticky());
  EXPECT_FALSE(appBar->IsOpen());
}

// The mode is checked when tracking is turned on, not when the items are set. The refusal leaves
// no helper behind.
TEST_F(SelectionListenerTest, AListThatAllowsOneSelectedItemIsRefused) {
  list->SetSelectionMode(ListViewSelectionMode::Single);
  SelectionListener::SetItems(list.get(), Bound({"a"}));
  try {
    SelectionListener::SetIsTrack(list.get(), true);
    FAIL() << "tracking a single-selection list";
  } catch (const platform::ArgumentException& e) {
    EXPECT_NE(std::string(e.what()).find("You can't use selection listener if your SelectionMode is not Multiple"),
              std::string::npos);
  }
  EXPECT_EQ(Helper(*list), nullptr);
  EXPECT_THROW(SelectionListener::SetIsTrack(nullptr, true), platform::ArgumentNullException);
  EXPECT_THROW(SelectionListener::CreateSelector(nullptr), platform::ArgumentNullException);
  // The window's content is the list from the fixture, passed here as a plain element, so the
  // selector is chosen by the runtime type. A grid is not an error but gives null, unlike a null
  // argument, which throws.
  EXPECT_EQ(SelectionListener::CreateSelector(ui.window->Content().get()) != nullptr, true);
  Grid notAList;
  EXPECT_EQ(SelectionListener::CreateSelector(&notAList), nullptr);
}

}  // namespace
}  // namespace tarvolin::ui
