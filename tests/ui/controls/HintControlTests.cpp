/*
 * Checks the hint controls against window size, time and stored settings: a row of hints, a grid
 * view with a hint over its items, and a hint the user can close for good. The tests resize the
 * window or the control, pump so that layout can react, and advance time where a change is
 * animated. The closable hint reads its stored flag when it is built, so tests write the setting
 * first and construct the control afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/storage/ApplicationData.h"
#include "platform/ui/Border.h"
#include "platform/ui/ItemsStackPanel.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/input/InputLayer.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/HintControls.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

using tarvolin::testing::Part;

// The closable hint and the tests meet in these values: tests put its flag here beforehand and
// read back what closing wrote.
platform::storage::ApplicationDataContainerSettings& LocalSettings() {
  return platform::storage::ApplicationData::Current()->LocalSettings()->Values();
}

class HintControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;

  template <typename T>
  std::shared_ptr<T> Shown(const std::shared_ptr<T>& control) {
    ui.window->SetContent(control);
    ui.Pump();
    return control;
  }
  // The height stays at 720, so the width alone decides; the pump lets the controls react before
  // the caller checks them.
  void Resize(double width) {
    ui.window->SetSize({width, 720});
    ui.Pump();
  }
};

TEST_F(HintControlTest, TheHintsRowShowsOnlyOnWindowsAtLeast1100Wide) {
  auto hints = Shown(std::make_shared<HintsControl>());
  ASSERT_EQ(hints->Hints().size(), 4u);
  struct Case {
    double width;
    bool needShow;
    Visibility expected;
  };
  // The row needs both the request and the width: 1100 is still enough, 1099 is not, and 1280 does
  // not help without the request. All cases run on one control, so each also tests the change from
  // the state before it, such as hidden at 1280 to visible at 1100.
  for (auto [width, needShow, expected] : {Case{1100, true, Visibility::Visible}, Case{1099, true, Visibility::Collapsed},
                                           Case{1280, false, Visibility::Collapsed}, Case{1100, true, Visibility::Visible},
                                           Case{900, true, Visibility::Collapsed}}) {
    hints->SetIsNeedShowControl(needShow);
    Resize(width);
    EXPECT_EQ(hints->Visibility(), expected) << width << " " << needShow;
  }
  // Asked to show on a narrow window, the row shows until the next layout pass hides it again.
  hints->SetIsNeedShowControl(false);
  // The window is still 900 wide from the last case. Going through false first makes true a
  // change, which shows the row before its width is looked at again.
  hints->SetIsNeedShowControl(true);
  EXPECT_EQ(hints->Visibility(), Visibility::Visible);
  ui.Pump();
  EXPECT_EQ(hints->Visibility(), Visibility::Collapsed);
}

TEST_F(HintControlTest, EveryBubbleTakesTheWidestTextSeenAndNeverShrinks) {
  auto hints = std::make_shared<HintsControl>();
  std::vector<std::shared_ptr<TextBlock>> texts;
  // The texts are fetched before the row is shown, so the widths set below already hold in its
  // first layout.
  for (auto& hint : hints->Hints()) texts.push_back(Part<TextBlock>(*hint, "ContentTextBlock"));
  double widths[] = {120, 150, 100, 90};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i]->SetMargin(Thickness{10, 0, 10, 0});
    texts[i]->SetWidth(widths[i]);
  }
  Shown(hints);
  // The widest text is 150 and its side margins add 10 + 10, so all four bubbles get 170, even the
  // one whose text is only 90 wide.
  for (auto& hint : hints->Hints()) EXPECT_EQ(Part<Border>(*hint, "ContentBorder")->Width(), 170);
  texts[2]->SetWidth(130);
  ui.Pump();
  // 130 + 20 = 150 is below the 170 already reached, so no bubble changes.
  for (auto& hint : hints->Hints()) EXPECT_EQ(Part<Border>(*hint, "ContentBorder")->Width(), 170);
  texts[3]->SetWidth(180);
  ui.Pump();
  // 180 + 20 = 200 exceeds 170, so the one longer text widens all four.
  for (auto& hint : hints->Hints()) EXPECT_EQ(Part<Border>(*hint, "ContentBorder")->Width(), 200);
}

TEST_F(HintControlTest, AHintsRowShownAgainFollowsTheWindowAgain) {
  auto hints = Shown(std::make_shared<HintsControl>());
  ui.window->SetContent(nullptr);
  ui.Pump();
  Resize(900);
  hints->SetIsNeedShowControl(false);
  hints->SetIsNeedShowControl(true);  // shown while off screen: nothing follows the window now
  EXPECT_EQ(hints->Visibility(), Visibility::Visible);
  Shown(hints);  // back on a page, as after a back navigation
  // Loading alone must apply the width rule: the window was set to 900 while the row was away and
  // is not resized on its return.
  EXPECT_EQ(hints->Visibility(), Visibility::Collapsed);
  Resize(1200);
  // Following has resumed, since this change comes from the resize alone.
  EXPECT_EQ(hints->Visibility(), Visibility::Visible);
}

TEST_F(HintControlTest, TheGridViewHintFadesAndShrinksOnlyWhenAThresholdIsCrossed) {
  auto view = std::make_shared<HintableGridView>();
  view->SetValue(HintableGridView::IsHintVisibleProperty(), true);
  view->SetValue(HintableGridView::HintLabelProperty(), std::any(std::string("Drop files here")));
  view->SetHorizontalAlignment(HorizontalAlignment::Left);
  view->SetVerticalAlignment(VerticalAlignment::Top);
  view->SetWidth(900);
  view->SetHeight(200);
  Shown(view);
  Part<GridView>(*view, "ElementsGridView");
  Part<FrameworkElement>(*view, "GridViewControl");
  auto grid = Part<Grid>(*view, "HintGrid");
  auto text = Part<TextBlock>(*view, "HintText");
  EXPECT_EQ(text->Text(), "Drop files here");
  EXPECT_EQ(text->FontSize(), 30);

  struct Step {
    double width, height;
    bool hidden, small;
    double opacity, fontSize;
  };
  // Height rules the fading and width the font. At 129 high the hint hides, at 140 it is back; at
  // 800 wide the font is 18, at 810 it is 30. The second step shrinks the font while the hint is
  // hidden, the third shows it again still small, and the last changes the height from 140 to 200
  // without crossing anything, so all values stay.
  for (auto s : {Step{900, 129, true, false, 0, 30}, Step{800, 129, true, true, 0, 18},
                 Step{700, 140, false, true, 1, 18}, Step{810, 140, false, false, 1, 30},
                 Step{810, 200, false, false, 1, 30}}) {
    view->SetWidth(s.width);
    view->SetHeight(s.height);
    ui.Pump();
    EXPECT_EQ(view->IsHiddenHint(), s.hidden) << s.width << "x" << s.height;
    EXPECT_EQ(view->IsSmallFontSize(), s.small) << s.width << "x" << s.height;
    // Read before time advances: this child takes its new opacity immediately, while the first
    // child stays at 1 throughout. The grid's opacity and the font size are animated, so they are
    // compared after the 500 ms below.
    EXPECT_EQ(grid->Children().GetAt(1)->Opacity(), s.opacity) << "children but the first change at once";
    EXPECT_EQ(grid->Children().GetAt(0)->Opacity(), 1);
    ui.Advance(500ms);
    EXPECT_DOUBLE_EQ(grid->Opacity(), s.opacity) << s.width << "x" << s.height;
    EXPECT_DOUBLE_EQ(text->FontSize(), s.fontSize) << s.width << "x" << s.height;
  }
}

TEST_F(HintControlTest, TheGridViewLaysItsItemsOutInTheGivenPanelAndItsHintLetsThePointerThrough) {
  auto view = std::make_shared<HintableGridView>();
  auto items = std::make_shared<ObservableCollection<std::string>>(std::vector<std::string>{"a", "b", "c"});
  // Cast to the interface pointer before it goes into std::any, which hands a value back only
  // under its exact stored type.
  view->SetValue(HintableGridView::ItemsSourceProperty(), std::any(std::shared_ptr<IBindableVector>(items)));
  view->SetValue(HintableGridView::ItemsPanelProperty(),
                 std::any(std::make_shared<ItemsPanelTemplate>([] { return std::make_shared<ItemsStackPanel>(); })));
  view->SetValue(HintableGridView::IsHintVisibleProperty(), true);
  view->SetValue(HintableGridView::HintLabelProperty(), std::any(std::string("Drop files here")));
  Shown(view);
  auto list = Part<GridView>(*view, "ElementsGridView");
  ASSERT_NE(std::dynamic_pointer_cast<ItemsStackPanel>(list->ItemsPanelRoot()), nullptr)
      << "the items stack in rows, not in the grid view's own wrapping grid";
  EXPECT_EQ(list->ItemCount(), 3u);

  // Over the hint's text, a hit lands in the grid view beneath it.
  auto text = Part<TextBlock>(*view, "HintText");
  auto size = text->RenderSize();
  auto centre = text->TransformToRoot().Transform({size.Width / 2, size.Height / 2});
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates(centre, nullptr);
  ASSERT_FALSE(hits.empty());
  bool inList = false;
  // The hit is usually an element deep inside an item or the list's template, so the walk climbs
  // its visual parents to see whether the grid view is among them.
  for (auto* e = hits.front().get(); e; e = e->VisualParent()) inList = inList || e == list.get();
  EXPECT_TRUE(inList);
}

TEST_F(HintControlTest, TheRecentHintFollowsTheWindowOnlyWhileNotClosed) {
  struct Case {
    const char* name;
    platform::storage::PropertyValue stored;
    bool needVisible;
  };
  // Only a stored boolean true makes the hint needed. A missing value, false and a string such as
  // "yes" all count as not needed, without an error.
  for (auto& c : {Case{"absent", {}, false}, Case{"true", true, true}, Case{"false", false, false},
                  Case{"not a boolean", std::string("yes"), false}}) {
    // Clears what the case before stored, so that an empty case really means an absent key.
    LocalSettings().Remove(ClosableHintControl::RecentHintKey);
    if (!c.stored.IsEmpty()) LocalSettings().Insert(ClosableHintControl::RecentHintKey, c.stored);
    auto hint = std::make_shared<ClosableHintControl>();
    EXPECT_EQ(hint->IsNeedVisible(), c.needVisible) << c.name;
    for (const char* name : {"Hint", "rootGrid", "ContentBorder", "ContentTextBlock", "CloseButtonGrid"})
      Part<FrameworkElement>(*hint, name);
  }
}

TEST_F(HintControlTest, TheRecentHintShowsWhileItFitsAndClosesForGood) {
  LocalSettings().Insert(ClosableHintControl::RecentHintKey, true);
  auto hint = std::make_shared<ClosableHintControl>();
  hint->SetMargin(Thickness{700, 0, 0, 0});
  // A row that gives the hint all the width it asks for, so the window can be too narrow for it.
  auto row = std::make_shared<StackPanel>();
  row->SetOrientation(Orientation::Horizontal);
  row->Children().Append(hint);
  ui.window->SetContent(row);
  ui.Pump();
  auto border = Part<FrameworkElement>(*hint, "ContentBorder");
  // The left margin puts the border's left edge at 700, so this is its right edge. With a border
  // 300 wide it would be 1000: a window of 999 hides the hint and one of 1000 shows it.
  double right = 700 + border->ActualWidth();
  // Without a real width the edge would be 700 and the two resizes below would prove nothing.
  ASSERT_GT(border->ActualWidth(), 0);
  EXPECT_EQ(hint->Visibility(), Visibility::Visible);
  Resize(right - 1);
  EXPECT_EQ(hint->Visibility(), Visibility::Collapsed);
  Resize(right);
  EXPECT_EQ(hint->Visibility(), Visibility::Visible);

  Part<UIElement>(*hint, "CloseButtonGrid")->RaiseTapped();
  EXPECT_FALSE(hint->IsNeedVisible());
  EXPECT_EQ(LocalSettings().Lookup(ClosableHintControl::RecentHintKey).TryGet<bool>(), std::optional<bool>(false));
  // The flag and the setting change with the tap itself, but the hint stays visible until its
  // closing animation ends.
  EXPECT_EQ(hint->Visibility(), Visibility::Visible);
  ui.Advance(500ms);
  EXPECT_EQ(hint->Visibility(), Visibility::Collapsed);
  Resize(1900);  // closed: the window no longer decides
  EXPECT_EQ(hint->Visibility(), Visibility::Collapsed);
  // A new control reads the stored false, so the closing outlasts the instance that was closed.
  EXPECT_FALSE(std::make_shared<ClosableHintControl>()->IsNeedVisible());
}

TEST_F(HintControlTest, TheRecentHintsCrossIsReachedAndPressedByKeys) {
  LocalSettings().Insert(ClosableHintControl::RecentHintKey, true);
  auto hint = std::make_shared<ClosableHintControl>();
  ui.window->SetContent(hint);
  ui.Pump();
  platform::ui::input::InputLayer input(ui.window);
  // One Tab is enough, so the cross must be the first stop in the window.
  input.KeyPress(VirtualKey::Tab);
  auto cross = Part<UIElement>(*hint, "CloseButtonGrid");
  EXPECT_EQ(ui.window->FocusedElement(), cross) << "Tab reaches the cross";
  input.KeyPress(VirtualKey::Enter);
  ui.Pump();
  EXPECT_FALSE(hint->IsNeedVisible()) << "Enter closes the hint as a click does";
  // No time is advanced here: the flag and the setting do not wait for the closing animation.
  EXPECT_EQ(LocalSettings().Lookup(ClosableHintControl::RecentHintKey).TryGet<bool>(), std::optional<bool>(false));
}

}  // namespace
}  // namespace tarvolin::ui
