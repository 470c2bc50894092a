/*
 * Checks the tree walks, z-order sorting and geometry queries of VisualTreeHelperExtensions on
 * small element trees built in each test. Walk results are gathered into plain vectors of
 * base-class nodes, so their order can be compared directly. Geometry and tree membership are
 * judged against the content of the fixture's window, which therefore has to be set first.
 * Elements that are merely linked to each other, without being window content, are enough for the
 * walks.
 */
#include "foundation/extensions/VisualTreeHelperExtensions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/ui/Border.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/RotateTransform.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::foundation {
namespace {

using namespace platform::ui;
using Helper = VisualTreeHelperExtensions;
using Nodes = std::vector<Helper::Node>;

// Converts to the common node type, so that elements of different classes can be stored and
// compared in one vector; equality is then identity of the shared object.
template <typename T>
Helper::Node N(const std::shared_ptr<T>& element) {
  return std::static_pointer_cast<DependencyObject>(element);
}

// Enumerates the sequence from its start on each call, which is what lets the lazy-walk test
// collect the same sequence twice and see different results.
template <typename Sequence>
Nodes Collect(const Sequence& sequence) {
  Nodes nodes;
  for (auto& node : sequence) nodes.push_back(N(node));
  return nodes;
}

class VisualTreeHelperExtensionsTest : public ::testing::Test {
 protected:
  // The 800 by 600 window size is what the expected root bounds and centre in the geometry test
  // come from.
  testing::UiTestScope ui{{800, 600}};
};

TEST_F(VisualTreeHelperExtensionsTest, ChildrenOfAPopupAreItsChildElseItsVisualChildren) {
  auto popup = std::make_shared<Popup>();
  EXPECT_TRUE(Collect(Helper::GetChildren(N(popup))).empty());
  auto child = std::make_shared<Border>();
  popup->SetChild(child);
  EXPECT_EQ(Collect(Helper::GetChildren(N(popup))), Nodes{N(child)});
  auto panel = std::make_shared<StackPanel>();
  auto a = std::make_shared<Border>(), b = std::make_shared<Border>();
  panel->Children().Append(a);
  panel->Children().Append(b);
  EXPECT_EQ(Collect(Helper::GetChildren(N(panel))), (Nodes{N(a), N(b)}));
}

TEST_F(VisualTreeHelperExtensionsTest, WalksReadTheTreeOnlyWhileEnumeratedAndStartOverEachTime) {
  auto panel = std::make_shared<StackPanel>();
  // Both sequences are made while the panel is empty. A snapshot taken here would stay empty, and
  // the later collections would fail.
  auto children = Helper::GetChildren(N(panel));
  auto descendants = Helper::GetDescendants(N(panel));
  auto a = std::make_shared<Border>();
  panel->Children().Append(a);  // added after the sequences were made
  EXPECT_EQ(Collect(children), Nodes{N(a)});
  EXPECT_EQ(Collect(descendants), Nodes{N(a)});
  auto b = std::make_shared<Border>();
  panel->Children().Append(b);
  EXPECT_EQ(Collect(children), (Nodes{N(a), N(b)}));
}

TEST_F(VisualTreeHelperExtensionsTest, ChildrenRemovedDuringAWalkNeverOverrunIt) {
  auto panel = std::make_shared<StackPanel>();
  std::vector<std::shared_ptr<Border>> items;
  for (int i = 0; i < 3; ++i) {
    items.push_back(std::make_shared<Border>());
    panel->Children().Append(items.back());
  }
  Nodes seen;
  for (auto& node : Helper::GetChildren(N(panel))) {
    seen.push_back(node);
    // Emptying the panel after the first child leaves two of the three items unvisited. The walk
    // has to notice the shorter list and stop rather than read the old second index.
    if (seen.size() == 1) panel->Children().Clear();
  }
  EXPECT_EQ(seen, Nodes{N(items[0])});
  panel->Children().Append(items[0]);
  panel->Children().Append(items[1]);
  seen.clear();
  for (auto& node : Helper::GetDescendants(N(panel))) {
    seen.push_back(node);
    // Removing the second item while the first is being handled keeps it out of the result, so
    // siblings must not be queued ahead of their visit.
    panel->Children().Remove(items[1].get());
  }
  EXPECT_EQ(seen, Nodes{N(items[0])});
}

TEST_F(VisualTreeHelperExtensionsTest, DescendantsComeLevelByLevelAndFollowPopupChildren) {
  // root: [A, B, popup]; A: [C]; popup.Child = grid: [t1, t2]
  auto root = std::make_shared<Grid>();
  auto a = std::make_shared<StackPanel>();
  auto b = std::make_shared<Border>(), c = std::make_shared<Border>();
  auto popup = std::make_shared<Popup>();
  auto grid = std::make_shared<Grid>();
  auto t1 = std::make_shared<TextBlock>("1"), t2 = std::make_shared<TextBlock>("2");
  a->Children().Append(c);
  root->Children().Append(a);
  root->Children().Append(b);
  root->Children().Append(popup);
  grid->Children().Append(t1);
  grid->Children().Append(t2);
  popup->SetChild(grid);
  // The order is breadth first: a, b and popup on the first level, c and grid on the second, t1
  // and t2 on the third. A depth-first walk would put c before b.
  EXPECT_EQ(Collect(Helper::GetDescendants(N(root))), (Nodes{N(a), N(b), N(popup), N(c), N(grid), N(t1), N(t2)}));
  EXPECT_EQ(Collect(Helper::GetDescendants(N(popup))), (Nodes{N(grid), N(t1), N(t2)}));
  EXPECT_EQ(Collect(Helper::GetDescendantsOfType<TextBlock>(N(root))), (Nodes{N(t1), N(t2)}));
  // Derived classes match too: a is a StackPanel and counts as a Panel. The grid would also match,
  // but it lies one level deeper.
  EXPECT_EQ(Helper::GetFirstDescendantOfType<Panel>(N(root)), a);
  EXPECT_EQ(Helper::GetFirstDescendantOfType<Canvas>(N(root)), nullptr);
  popup->SetChild(nullptr);
  EXPECT_TRUE(Collect(Helper::GetDescendants(N(popup))).empty());
  // A null start gives an empty walk here, whereas GetChildren, GetAncestors and GetSiblings throw
  // for it.
  EXPECT_TRUE(Collect(Helper::GetDescendants(nullptr)).empty());
}

TEST_F(VisualTreeHelperExtensionsTest, AncestorsComeNearestFirstAndSiblingsIncludeTheElement) {
  auto root = std::make_shared<Grid>();
  auto panel = std::make_shared<StackPanel>();
  auto me = std::make_shared<Border>(), brother = std::make_shared<Border>(), sister = std::make_shared<Border>();
  root->Children().Append(panel);
  panel->Children().Append(brother);
  panel->Children().Append(me);
  panel->Children().Append(sister);
  EXPECT_EQ(Collect(Helper::GetAncestors(N(me))), (Nodes{N(panel), N(root)}));
  EXPECT_EQ(Collect(Helper::GetAncestorsOfType<Grid>(N(me))), Nodes{N(root)});
  EXPECT_EQ(Helper::GetFirstAncestorOfType<Panel>(N(me)), panel);
  // The starting element is itself a Border, so a null result shows that it is not counted among
  // its own ancestors.
  EXPECT_EQ(Helper::GetFirstAncestorOfType<Border>(N(me)), nullptr);
  EXPECT_EQ(Collect(Helper::GetSiblings(N(me))), (Nodes{N(brother), N(me), N(sister)}));
  // An element without a parent is reported as its own single sibling.
  EXPECT_EQ(Collect(Helper::GetSiblings(N(root))), Nodes{N(root)});
}

TEST_F(VisualTreeHelperExtensionsTest, ANullStartIsAnArgumentError) {
  // Nothing is enumerated here, so the null check has to happen in the call itself and not be put
  // off until the lazy sequence is first read.
  EXPECT_THROW(Helper::GetChildren(nullptr), platform::ArgumentNullException);
  EXPECT_THROW(Helper::GetAncestors(nullptr), platform::ArgumentNullException);
  EXPECT_THROW(Helper::GetSiblings(nullptr), platform::ArgumentNullException);
  EXPECT_THROW(Helper::GetChildrenByZIndex(nullptr), platform::ArgumentNullException);
}

// Equal z-indexes keep their order in the panel: first and second both have 5 and stay in that
// order, while low with 1 moves from last place to the front.
TEST_F(VisualTreeHelperExtensionsTest, ChildrenByZIndexSortStablyByZIndex) {
  auto canvas = std::make_shared<Canvas>();
  auto first = std::make_shared<Border>(), second = std::make_shared<Border>(), low = std::make_shared<Border>();
  Canvas::SetZIndex(*first, 5);
  Canvas::SetZIndex(*second, 5);
  Canvas::SetZIndex(*low, 1);
  canvas->Children().Append(first);
  canvas->Children().Append(second);
  canvas->Children().Append(low);
  EXPECT_EQ(Collect(Helper::GetChildrenByZIndex(N(canvas))), (Nodes{N(low), N(first), N(second)}));
}

TEST_F(VisualTreeHelperExtensionsTest, IsInVisualTreeMeansBelowTheWindowContent) {
  auto root = std::make_shared<Grid>();
  auto child = std::make_shared<Border>();
  EXPECT_FALSE(Helper::IsInVisualTree(N(child)));  // no content yet
  root->Children().Append(child);
  ui.window->SetContent(root);
  EXPECT_TRUE(Helper::IsInVisualTree(N(child)));
  // The window content is the reference point and is not below itself, so it does not count as
  // being in the tree.
  EXPECT_FALSE(Helper::IsInVisualTree(N(root)));
  EXPECT_FALSE(Helper::IsInVisualTree(N(std::make_shared<Border>())));
}

TEST_F(VisualTreeHelperExtensionsTest, PositionsAndBoundsAreMeasuredAgainstTheWindowContent) {
  auto root = std::make_shared<Canvas>();
  auto child = std::make_shared<Border>();
  child->SetWidth(100);
  child->SetHeight(40);
  Canvas::SetLeft(*child, 50);
  Canvas::SetTop(*child, 20);
  root->Children().Append(child);
  ui.window->SetContent(root);
  ui.Pump();
  // The content fills the window, so its centre is (800 * 0.5, 600 * 0.5) = (400, 300).
  EXPECT_EQ(Helper::GetPosition(root, {0.5, 0.5}), (Point{400, 300}));
  EXPECT_EQ(Helper::GetPosition(child), (Point{50, 20}));
  // The origin is a fraction of the element's own size: its centre is (50 + 50, 20 + 20).
  EXPECT_EQ(Helper::GetPosition(child, {0.5, 0.5}), (Point{100, 40}));
  // The third argument replaces the window content as the reference. Measured against itself, the
  // child's canvas offset drops out and its far corner is simply its size.
  EXPECT_EQ(Helper::GetPosition(child, {1, 1}, child), (Point{100, 40}));
  EXPECT_EQ(Helper::GetBoundingRect(child), (Rect{50, 20, 100, 40}));
  EXPECT_EQ(Helper::GetBoundingRect(root), (Rect{0, 0, 800, 600}));
  auto rotate = std::make_shared<RotateTransform>();
  rotate->SetAngle(90);
  // Turning by 90 degrees about the top-left corner maps the 100 by 40 box to x from -40 to 0 and
  // y from 0 to 100. Adding the offset (50, 20) gives (10, 20) with size 40 by 100. The transform
  // takes effect without another Pump.
  child->SetRenderTransform(rotate);
  EXPECT_EQ(Helper::GetBoundingRect(child), (Rect{10, 20, 40, 100}));
}

TEST_F(VisualTreeHelperExtensionsTest, MeasuringAgainstSomethingThatIsNotAnAncestorFails) {
  auto root = std::make_shared<Grid>();
  auto stranger = std::make_shared<Border>();
  try {
    Helper::GetPosition(stranger);
    FAIL() << "no content: should fail";
  } catch (const platform::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Element not in visual tree.");
  }
  ui.window->SetContent(root);
  // Having window content is not enough: the measured element must also lie below the reference,
  // whether that is the default content or a root passed explicitly.
  EXPECT_THROW(Helper::GetPosition(stranger), platform::InvalidOperationException);
  EXPECT_THROW(Helper::GetBoundingRect(stranger, root), platform::InvalidOperationException);
}

}  // namespace
}  // namespace tarvolin::foundation
