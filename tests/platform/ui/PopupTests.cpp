/*
 * Opens and closes a popup, once inside the window's tree and once without a parent, and checks
 * where its child lives meanwhile. The shared log records the order of the popup's and the child's
 * events. Opening is followed by a pump, which loads and lays out the child, before its size,
 * position or hits are checked; closing takes effect at once.
 */
#include "platform/ui/Popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Grid.h"
#include "platform/ui/VisualTreeHelper.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

class PopupTest : public ::testing::Test {
 protected:
  // The child's fixed 200 by 100 size decides the hit tests: in the tree test (10, 10) falls on it
  // and (700, 500) misses it.
  void SetUp() override {
    ui.window->SetContent(root);
    child->SetWidth(200);
    child->SetHeight(100);
    child->Loaded.Add([this](const std::any&, const RoutedEventArgs&) { log.push_back("loaded"); });
    child->Unloaded.Add([this](const std::any&, const RoutedEventArgs&) { log.push_back("unloaded"); });
    popup->Opened.Add([this](const std::any&, const EventArgs&) { log.push_back("opened"); });
    popup->Closed.Add([this](const std::any&, const EventArgs&) { log.push_back("closed"); });
  }

  testing::UiTestScope ui{{800, 600}};
  std::shared_ptr<Grid> root = std::make_shared<Grid>();
  std::shared_ptr<Popup> popup = std::make_shared<Popup>();
  std::shared_ptr<Border> child = std::make_shared<Border>();
  std::vector<std::string> log;
};

TEST_F(PopupTest, TheChildJoinsTheTreeWhileThePopupIsOpenInALiveTree) {
  root->Children().Append(popup);
  popup->SetChild(child);
  ui.Pump();
  // Being the child of a popup in a live tree is not enough; the child stays outside until the
  // popup opens.
  EXPECT_FALSE(child->IsLive());
  popup->SetIsOpen(true);
  ui.Pump();
  EXPECT_TRUE(child->IsLoaded());
  EXPECT_EQ(child->ActualWidth(), 200);
  popup->SetIsOpen(false);
  // No pump is needed here: closing has already unloaded the child, and "unloaded" comes before
  // "closed" in the log.
  EXPECT_FALSE(child->IsLive());
  EXPECT_EQ(log, (std::vector<std::string>{"opened", "loaded", "unloaded", "closed"}));
}

TEST_F(PopupTest, TheChildHasThePopupAsParentButIsNotAVisualChild) {
  root->Children().Append(popup);
  popup->SetChild(child);
  // The link runs one way. The child can find its popup by going up, but walking down from the
  // popup does not reach the child.
  EXPECT_EQ(VisualTreeHelper::GetChildrenCount(popup.get()), 0);
  EXPECT_EQ(VisualTreeHelper::GetParent(child.get()), popup);
  EXPECT_EQ(VisualTreeHelper::GetParent(popup.get()), root);
  popup->SetChild(nullptr);
  EXPECT_EQ(VisualTreeHelper::GetParent(child.get()), nullptr);
  EXPECT_THROW(VisualTreeHelper::GetChildrenCount(nullptr), ArgumentNullException);
}

TEST_F(PopupTest, APopupWithoutParentOpensInTheWindowsPopupLayer) {
  // The popup is deliberately not appended to the root, so opening it has to register it with the
  // window.
  popup->SetChild(child);
  popup->SetHorizontalOffset(30);
  popup->SetIsOpen(true);
  ui.Pump();
  EXPECT_EQ(ui.window->RootPopups().size(), 1u);
  EXPECT_TRUE(child->IsLoaded());
  EXPECT_EQ(child->TransformToVisual(nullptr).Transform({0, 0}), (Point{30, 0}));
  // With an offset of 30 the child covers 30 to 230 across and 0 to 100 down, so (40, 10) is
  // inside it.
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates({40, 10}, nullptr);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), child);
  EXPECT_EQ(VisualTreeHelper::GetOpenPopups(*ui.window).size(), 1u);
  popup->SetIsOpen(false);
  EXPECT_TRUE(ui.window->RootPopups().empty());
  EXPECT_EQ(log, (std::vector<std::string>{"opened", "loaded", "unloaded", "closed"}));
}

TEST_F(PopupTest, HitTestingFindsTheTopmostElementsFirst) {
  auto back = std::make_shared<Border>();
  auto front = std::make_shared<Border>();
  root->Children().Append(front);
  root->Children().Append(back);
  // The index of 1 lifts this border above the other one, although it was appended first and would
  // otherwise lie below.
  Canvas::SetZIndex(*front, 1);
  root->Children().Append(popup);
  popup->SetChild(child);
  popup->SetIsOpen(true);
  ui.Pump();
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates({10, 10}, nullptr);
  // The popup's child comes first, ahead of even the raised border, and the popup itself is not
  // listed as a hit.
  EXPECT_EQ(hits, (std::vector<std::shared_ptr<UIElement>>{child, front, back, root}));
  hits = VisualTreeHelper::FindElementsInHostCoordinates({700, 500}, nullptr);
  EXPECT_EQ(hits, (std::vector<std::shared_ptr<UIElement>>{front, back, root}));
}

}  // namespace
}  // namespace tarvolin::platform::ui
