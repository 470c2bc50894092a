/*
 * Checks that a change costs no more layout and drawing than it needs. Layout is counted by an
 * element that tallies its own measure and arrange runs and by the window's count of measures in
 * its last pass; drawing is counted by redraw requests and by the area the window collects as
 * dirty. The tests follow one cycle: lay the tree out, take the dirty area so that nothing is
 * pending, make a change, then read the counts. Taking the area also empties it, and until then
 * further changes join the redraw already asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TranslateTransform.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

/// An element that counts how often layout really ran its measure and arrange.
class Probe : public FrameworkElement {
 public:
  int measures = 0;
  int arranges = 0;

 protected:
  // Asks for a fixed 20 by 10 whatever space is offered, so differences in the counts come from
  // the change under test and not from the probe's content.
  Size MeasureOverride(Size) override {
    ++measures;
    return {20, 10};
  }
  Size ArrangeOverride(Size finalSize) override {
    ++arranges;
    return finalSize;
  }
};

class InvalidationTest : public ::testing::Test {
 protected:
  // Subscribes before a test sets any content, so the request caused by the first content is
  // counted as well.
  InvalidationTest() {
    ui.window->RedrawRequested.Add([this](const std::any&, const EventArgs&) { ++redraws; });
  }
  testing::UiTestScope ui{{800, 600}};
  int redraws = 0;
};

TEST_F(InvalidationTest, AChangeRedoesOnlyWhatItsPropertyAffects) {
  // The counts are those of the probe alone. Work done by its parent does not show in them.
  struct Case {
    std::string name;
    std::function<void(Probe&)> change;
    int measures, arranges;
    bool redraw;
  };
  // Canvas.Left costs an arrange even though the probe sits in a grid, so the cost belongs to the
  // property and not to the kind of parent. Tag, DataContext and Name affect neither size nor
  // looks and must cost nothing.
  const std::vector<Case> cases{
      {"Width", [](Probe& p) { p.SetWidth(50); }, 1, 1, true},
      {"Margin", [](Probe& p) { p.SetMargin(Thickness(3)); }, 1, 1, true},
      {"Visibility", [](Probe& p) { p.SetVisibility(Visibility::Collapsed); }, 0, 0, true},
      {"HorizontalAlignment", [](Probe& p) { p.SetHorizontalAlignment(HorizontalAlignment::Left); }, 0, 1,
       true},
      {"Canvas.Left", [](Probe& p) { Canvas::SetLeft(p, 7); }, 0, 1, true},
      {"Opacity", [](Probe& p) { p.SetOpacity(0.5); }, 0, 0, true},
      {"RenderTransform", [](Probe& p) { p.SetRenderTransform(std::make_shared<TranslateTransform>()); }, 0,
       0, true},
      {"Tag", [](Probe& p) { p.SetTag(std::string("x")); }, 0, 0, false},
      {"DataContext", [](Probe& p) { p.SetDataContext(std::string("model")); }, 0, 0, false},
      {"Name", [](Probe& p) { p.SetName("probe"); }, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto root = std::make_shared<Grid>();
    auto probe = std::make_shared<Probe>();
    root->Children().Append(probe);
    ui.window->SetContent(root);
    ui.Pump();
    // Without this, the area left from the first layout would still be pending and the change
    // would raise no new redraw request to count.
    ui.window->TakeDirtyRegion();
    probe->measures = probe->arranges = 0;
    redraws = 0;
    c.change(*probe);
    // A collapsed probe is neither measured nor arranged, but its parent must be laid out again,
    // so layout is pending although both expected counts are zero.
    EXPECT_EQ(ui.window->IsLayoutPending(), c.measures + c.arranges > 0 || c.name == "Visibility") << c.name;
    ui.Pump();
    EXPECT_EQ(probe->measures, c.measures) << c.name;
    EXPECT_EQ(probe->arranges, c.arranges) << c.name;
    EXPECT_EQ(redraws, c.redraw ? 1 : 0) << c.name;
  }
}

TEST_F(InvalidationTest, OneTextChangeMeasuresOnlyThatTextAndItsAncestors) {
  auto root = std::make_shared<Grid>();
  auto border = std::make_shared<Border>();
  auto stack = std::make_shared<StackPanel>();
  std::vector<std::shared_ptr<TextBlock>> texts;
  for (int i = 0; i < 200; ++i) {
    texts.push_back(std::make_shared<TextBlock>("line " + std::to_string(i)));
    stack->Children().Append(texts.back());
  }
  border->SetChild(stack);
  root->Children().Append(border);
  ui.window->SetContent(root);
  ui.Pump();
  // That is 200 texts plus the stack, the border and the grid.
  EXPECT_EQ(ui.window->MeasuresInLastPass(), 203u);  // every element once, in a single round

  texts[120]->SetText("a longer line than before");
  ui.Pump();
  EXPECT_EQ(ui.window->MeasuresInLastPass(), 4u);  // the text, the stack, the border and the grid
  // The text is stretched to the window's width, while its desired width follows its content: 25
  // characters at 8 units each, or 200.
  EXPECT_EQ(texts[120]->ActualWidth(), 800);
  EXPECT_EQ(texts[120]->DesiredSize().Width, 25 * 8);
  EXPECT_TRUE(texts[7]->IsMeasureValid());
}

// One change to a text inside a stack, with the direction the stack runs in and whether the
// children after that text must move.
struct StackChangeCase {
  const char* name;
  Orientation orientation;
  std::function<void(TextBlock&)> change;
  bool laterChildrenMove;  // the text's extent along the stack changes
};

// A stack keeps totals over its children: a change inside one child lays out that child and the
// stack's ancestors, and moves the children after it only when its extent along the stack changed.
// What comes out is what a fresh layout of the changed tree gives.
TEST_F(InvalidationTest, AChangeInsideAStackLaysOutThatChildAndMovesOthersOnlyWhenItsExtentChanges) {
  // The change across the stack that narrows the text is the hard one for kept totals: the widest
  // child shrinks, so a new widest must be found. At 8 units a character the text goes from 176 to
  // 48, which the trailing text "second" also needs.
  const std::vector<StackChangeCase> cases{
      {"across: the widest child narrows", Orientation::Vertical, [](TextBlock& t) { t.SetText("narrow"); },
       false},
      {"across: the widest child widens", Orientation::Vertical,
       [](TextBlock& t) { t.SetText("wider still than the widest line"); }, false},
      {"along: a child gets taller", Orientation::Vertical, [](TextBlock& t) { t.SetFontSize(40); }, true},
      {"along: a child collapses", Orientation::Vertical,
       [](TextBlock& t) { t.SetVisibility(Visibility::Collapsed); }, true},
      {"along: a child narrows in a row", Orientation::Horizontal, [](TextBlock& t) { t.SetText("narrow"); },
       true},
      {"across: a child gets taller in a row", Orientation::Horizontal, [](TextBlock& t) { t.SetHeight(50); },
       false},
  };
  // Builds the same tree each time, so a changed copy and a fresh one can be compared. The text
  // sits between probes 3 and 4, which makes the probes from index 4 on the ones that follow it.
  struct Tree {
    std::shared_ptr<Grid> root = std::make_shared<Grid>();
    std::shared_ptr<StackPanel> stack = std::make_shared<StackPanel>();
    std::shared_ptr<TextBlock> text = std::make_shared<TextBlock>("the widest line of all");
    std::vector<std::shared_ptr<Probe>> probes;
    explicit Tree(Orientation orientation) {
      stack->SetOrientation(orientation);
      for (int i = 0; i < 8; ++i) {
        probes.push_back(std::make_shared<Probe>());
        if (i == 4) stack->Children().Append(text);
        stack->Children().Append(probes.back());
      }
      stack->Children().Append(std::make_shared<TextBlock>("second"));
      root->Children().Append(stack);
    }
    // Flattens the layout into comparable rectangles: first the stack's desired size, then the
    // offset and size of each child in order. The first entry catches a wrong total that the
    // children's places would not reveal.
    std::vector<Rect> Placement() const {
      std::vector<Rect> placed{{0, 0, stack->DesiredSize().Width, stack->DesiredSize().Height}};
      for (std::size_t i = 0; i < stack->Children().Size(); ++i) {
        auto child = stack->Children().GetAt(i);
        // Where a collapsed child sits does not matter.
        auto at = child->Visibility() == Visibility::Visible ? child->LayoutOffset() : Point{};
        placed.push_back({at.X, at.Y, child->RenderSize().Width, child->RenderSize().Height});
      }
      return placed;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tree fresh(c.orientation);
    // Changed before its first layout, so this tree never depends on updating earlier results and
    // can serve as the expected outcome.
    c.change(*fresh.text);
    ui.window->SetContent(fresh.root);
    ui.Pump();
    auto expected = fresh.Placement();

    Tree changed(c.orientation);
    ui.window->SetContent(changed.root);
    ui.Pump();
    // The first layout ran every probe, so the counts start again from zero before the change.
    for (auto& probe : changed.probes) probe->measures = probe->arranges = 0;
    c.change(*changed.text);
    ui.Pump();
    EXPECT_EQ(changed.Placement(), expected);
    for (std::size_t i = 0; i < changed.probes.size(); ++i) {
      // No probe changed, so none may be measured again. Those after the text are arranged once
      // when its extent along the stack changes, and those before it stay untouched in every case.
      EXPECT_EQ(changed.probes[i]->measures, 0) << i;
      EXPECT_EQ(changed.probes[i]->arranges, c.laterChildrenMove && i >= 4 ? 1 : 0) << i;
    }
  }
}

TEST_F(InvalidationTest, AScrollViewerLaysOutItsContentInOnePass) {
  auto viewer = std::make_shared<ScrollViewer>();
  auto stack = std::make_shared<StackPanel>();
  for (int i = 0; i < 50; ++i) {
    auto box = std::make_shared<Border>();
    box->SetHeight(30);
    stack->Children().Append(box);
  }
  viewer->SetContent(std::static_pointer_cast<UIElement>(stack));
  ui.window->SetContent(viewer);
  ui.Pump();
  // Fifty boxes of 30 each give 1500, and the measures are those boxes plus the stack and the
  // viewer.
  EXPECT_EQ(viewer->ExtentHeight(), 1500);
  EXPECT_EQ(ui.window->MeasuresInLastPass(), 52u);  // the extent written by arrange asks for no second round
  // The empty first argument leaves the horizontal offset alone. Scrolling down by 200 shows up as
  // the content sitting at -200.
  viewer->ChangeView(std::nullopt, 200.0);
  ui.Pump();
  EXPECT_EQ(ui.window->MeasuresInLastPass(), 0u);  // scrolling only arranges
  EXPECT_EQ(stack->LayoutOffset().Y, -200);
}

TEST_F(InvalidationTest, ManyChangesBeforeAFrameAskForOneRedrawOfTheirArea) {
  auto canvas = std::make_shared<Canvas>();
  auto a = std::make_shared<Border>(), b = std::make_shared<Border>();
  // Places the first box at x 10 to 50 and the second at x 300 to 340, both at y 50 to 70, far
  // enough apart to tell their areas from a joint one.
  for (auto& [box, left] : {std::pair{a, 10.0}, std::pair{b, 300.0}}) {
    box->SetWidth(40);
    box->SetHeight(20);
    Canvas::SetLeft(*box, left);
    Canvas::SetTop(*box, 50);
    canvas->Children().Append(box);
  }
  ui.window->SetContent(canvas);
  EXPECT_EQ(redraws, 1);
  ui.Pump();
  EXPECT_EQ(ui.window->TakeDirtyRegion(), ui.window->Bounds());  // new content: everything
  EXPECT_TRUE(ui.window->TakeDirtyRegion().IsEmpty());

  redraws = 0;
  auto brush = std::make_shared<SolidColorBrush>(Color{255, 0, 0, 0});
  a->SetBackground(brush);
  a->SetOpacity(0.5);
  // The colour change comes through the brush and not through the box, yet it joins the same
  // single request and adds no area beyond the box.
  brush->SetColor(Color{255, 0, 255, 0});
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(ui.window->TakeDirtyRegion(), (Rect{10, 50, 40, 20}));

  brush->SetColor(Color{255, 0, 0, 255});  // a change inside the brush the element draws with
  b->SetOpacity(0.5);
  EXPECT_EQ(redraws, 2);
  // The area is one rectangle round both boxes: from x 10 to 340 is 330 wide, including the
  // untouched gap between them.
  EXPECT_EQ(ui.window->TakeDirtyRegion(), (Rect{10, 50, 330, 20}));

  // Removing the brush repaints the box once more, so that area is taken and the count reset
  // before the brush is changed again.
  a->SetBackground(nullptr);
  ui.window->TakeDirtyRegion();
  redraws = 0;
  brush->SetColor(Color{255, 1, 1, 1});  // no longer drawn by anyone
  EXPECT_EQ(redraws, 0);
}

TEST_F(InvalidationTest, MovingAnElementRedrawsItsParent) {
  auto root = std::make_shared<Grid>();
  auto canvas = std::make_shared<Canvas>();
  canvas->SetWidth(200);
  canvas->SetHeight(100);
  canvas->SetHorizontalAlignment(HorizontalAlignment::Left);
  canvas->SetVerticalAlignment(VerticalAlignment::Top);
  auto box = std::make_shared<Border>();
  box->SetWidth(10);
  box->SetHeight(10);
  canvas->Children().Append(box);
  root->Children().Append(canvas);
  ui.window->SetContent(root);
  ui.Pump();
  ui.window->TakeDirtyRegion();
  Canvas::SetLeft(*box, 50);
  // Read without pumping, so the area is marked as soon as the position is set. It is the whole
  // canvas and not just the two places of the box.
  EXPECT_EQ(ui.window->TakeDirtyRegion(), (Rect{0, 0, 200, 100}));
}

TEST_F(InvalidationTest, AnElementMovedByItsTransformRedrawsOnlyWhereItWasAndWhereItIs) {
  // A panel with a text beside a small box that slides: each step of the slide repaints the box's
  // path, never the text or the rest of the panel.
  auto root = std::make_shared<Grid>();
  auto panel = std::make_shared<Canvas>();
  panel->SetWidth(400);
  panel->SetHeight(100);
  panel->SetHorizontalAlignment(HorizontalAlignment::Left);
  panel->SetVerticalAlignment(VerticalAlignment::Top);
  auto text = std::make_shared<TextBlock>("Unlock every feature");
  Canvas::SetLeft(*text, 200);
  auto box = std::make_shared<Border>();
  box->SetWidth(10);
  box->SetHeight(10);
  Canvas::SetLeft(*box, 50);
  Canvas::SetTop(*box, 20);
  panel->Children().Append(text);
  panel->Children().Append(box);
  root->Children().Append(panel);
  ui.window->SetContent(root);
  auto transform = std::make_shared<TranslateTransform>();
  // The box stays tied to this transform object, so later changes to it reach the window without
  // touching the box again.
  box->SetRenderTransform(transform);
  ui.Pump();
  ui.window->TakeDirtyRegion();

  struct Step {
    const char* name;
    double x, y;
    Rect expected;
  };
  // Each step starts where the last one ended, and its area joins the old and new places of the 10
  // by 10 box. In the second step, x 70 to 80 and x 75 to 85 join to 70 to 85, which is 15 wide.
  // The text at x 200 lies outside all of them.
  const std::vector<Step> steps{
      {"a step to the right", 20, 0, {50, 20, 30, 10}},
      {"a small step on", 25, 0, {70, 20, 15, 10}},
      {"down and back", 0, 30, {50, 20, 35, 40}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    redraws = 0;
    // The last step changes both values, passing through a place with only x moved, and still asks
    // for a single redraw.
    transform->SetX(step.x);
    transform->SetY(step.y);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(ui.window->TakeDirtyRegion(), step.expected);
  }

  // A transform put in place of another repaints where the box was under the old one, too.
  auto other = std::make_shared<TranslateTransform>();
  other->SetX(100);
  box->SetRenderTransform(other);
  // The box goes from {50, 50} to {150, 20}. Joining both places gives x 50 to 160 and y 20 to 60,
  // or 110 by 40.
  EXPECT_EQ(ui.window->TakeDirtyRegion(), (Rect{50, 20, 110, 40}));
  transform->SetX(5);
  EXPECT_TRUE(ui.window->TakeDirtyRegion().IsEmpty()) << "the old transform no longer moves the box";
}

}  // namespace
}  // namespace tarvolin::platform::ui
