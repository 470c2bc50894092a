/*
 * Tests helpers that wait for visual states and layout, and that walk the visual tree. Going to a
 * state should finish when that state's storyboard has played, so the tests advance a simulated
 * clock and look at the task on both sides of the end. The other main concern is not waiting for
 * something that will never happen: a state already reached, one without a storyboard, or an
 * element outside the window must give a finished task. Handlers added for a wait must be gone
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/Border.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/VisualStateManager.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/VisualTreeHelperExtensions.h"

namespace tarvolin::ui {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

// The animation finds its target by name, so it works with an element called LayoutRoot, the name
// the control below gives its root.
std::shared_ptr<Storyboard> FadeTo(double to, TimeSpan duration) {
  auto animation = std::make_shared<DoubleAnimation>();
  animation->SetTo(to);
  animation->SetDuration(duration);
  Storyboard::SetTargetName(*animation, "LayoutRoot");
  Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
  auto storyboard = std::make_shared<Storyboard>();
  storyboard->Children().push_back(animation);
  return storyboard;
}

// A templated control whose "LayoutRoot" holds two groups, as the dialogs' templates do.
class StatefulControl : public Control {
 public:
  // The template is applied at once, so root and its state groups exist as soon as the constructor
  // returns, without the control being shown. The factory captures this in order to keep the root
  // it builds.
  StatefulControl() {
    SetTemplate(std::make_shared<ControlTemplate>([this](Control&) -> std::shared_ptr<UIElement> {
      root = std::make_shared<Grid>();
      root->SetName("LayoutRoot");
      auto popupStates = std::make_shared<VisualStateGroup>("PopupStates");
      popupStates->States().push_back(std::make_shared<VisualState>("OpenPopupState", FadeTo(1, 300ms)));
      popupStates->States().push_back(std::make_shared<VisualState>("ClosedPopupState", FadeTo(0, 200ms)));
      // The name Instant is used in both groups on purpose: here it has no storyboard, in the
      // other group it has one. A lookup that mixed up the groups would return the wrong answer.
      popupStates->States().push_back(std::make_shared<VisualState>("Instant"));
      auto other = std::make_shared<VisualStateGroup>("Other");
      other->States().push_back(std::make_shared<VisualState>("Wide", FadeTo(0.5, 100ms)));
      other->States().push_back(std::make_shared<VisualState>("Instant", FadeTo(0.25, 100ms)));
      auto& groups = VisualStateManager::GetVisualStateGroups(*root);
      // The order counts, since the tests reach the groups by index: 0 is PopupStates and 1 is
      // Other.
      groups.push_back(popupStates);
      groups.push_back(other);
      return root;
    }));
    ApplyTemplate();
  }
  std::shared_ptr<Grid> root;
};

class UiVisualTreeHelperExtensionsTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;
  std::shared_ptr<StatefulControl> control = std::make_shared<StatefulControl>();
};

TEST_F(UiVisualTreeHelperExtensionsTest, StoryboardLookupPrefersTheNamedGroupThenSearchesAllGroups) {
  auto& root = *control->root;
  auto& groups = VisualStateManager::GetVisualStateGroups(root);
  struct Case {
    const char* group;
    const char* state;
    std::shared_ptr<Storyboard> expected;
  };
  // A state found in the named group settles the answer, even when it has no storyboard, so
  // PopupStates with Instant gives null and not the storyboard from Other. The search widens to
  // the other groups only when the named group is absent or lacks the state, as with PopupStates
  // and Wide. An unknown state gives null.
  const std::vector<Case> cases{
      {"PopupStates", "OpenPopupState", groups[0]->States()[0]->Storyboard()},
      {"Other", "Instant", groups[1]->States()[1]->Storyboard()},
      {"PopupStates", "Instant", nullptr},                            // found, but has no storyboard
      {"NoSuchGroup", "Wide", groups[1]->States()[0]->Storyboard()},  // falls back to any group
      {"", "ClosedPopupState", groups[0]->States()[1]->Storyboard()},
      {"PopupStates", "Wide", groups[1]->States()[0]->Storyboard()},
      {"", "Missing", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VisualTreeHelperExtensions::GetStoryboardForVisualState(root, c.group, c.state), c.expected)
        << c.group << "/" << c.state;
}

TEST_F(UiVisualTreeHelperExtensionsTest, GoingToAStateCompletesWhenItsStoryboardHasPlayed) {
  auto done = VisualTreeHelperExtensions::GoToVisualStateAsync(control, control->root, "PopupStates",
                                                               "OpenPopupState");
  // The storyboard lasts 300 ms. One millisecond before its end the task must still be open, and
  // the last millisecond completes it.
  ui.Advance(299ms);
  EXPECT_FALSE(done.IsCompleted());
  ui.Advance(1ms);
  EXPECT_TRUE(done.IsCompletedSuccessfully());
  EXPECT_EQ(control->root->Opacity(), 1);
  // The handler is gone: playing the storyboard again completes nothing twice.
  auto storyboard = VisualTreeHelperExtensions::GetStoryboardForVisualState(*control->root, "PopupStates",
                                                                            "OpenPopupState");
  // A handler left behind would run again each time this shared storyboard plays.
  EXPECT_FALSE(storyboard->Completed.HasHandlers());
}

TEST_F(UiVisualTreeHelperExtensionsTest, NothingWaitsWhenNoStoryboardRuns) {
  // Already in the state: GoToState runs nothing, so waiting for the storyboard would never end.
  auto open = VisualTreeHelperExtensions::GoToVisualStateAsync(control, "PopupStates", "OpenPopupState");
  // Plays the opening to its end, so that the control is really in the state when it is asked for
  // a second time.
  ui.Advance(300ms);
  ASSERT_TRUE(open.IsCompleted());
  auto again = VisualTreeHelperExtensions::GoToVisualStateAsync(control, "PopupStates", "OpenPopupState");
  EXPECT_TRUE(again.IsCompleted());
  // A state without storyboard, and a state the control does not have.
  EXPECT_TRUE(
      VisualTreeHelperExtensions::GoToVisualStateAsync(control, "PopupStates", "Instant").IsCompleted());
  // An unknown state name is no error here: the task is simply complete.
  EXPECT_TRUE(
      VisualTreeHelperExtensions::GoToVisualStateAsync(control, "PopupStates", "Missing").IsCompleted());
  // States looked up on an element that is not where the control keeps them.
  auto elsewhere = std::make_shared<Grid>();
  auto group = std::make_shared<VisualStateGroup>("PopupStates");
  group->States().push_back(std::make_shared<VisualState>("ClosedPopupState", FadeTo(0, 100ms)));
  VisualStateManager::GetVisualStateGroups(*elsewhere).push_back(group);
  // The lookup on this grid finds a storyboard, but the control plays the one from its own root.
  // Waiting for the one found would never end, so the task must be complete and the handler on
  // that storyboard removed.
  auto closed =
      VisualTreeHelperExtensions::GoToVisualStateAsync(control, elsewhere, "PopupStates", "ClosedPopupState");
  EXPECT_TRUE(closed.IsCompleted());
  EXPECT_FALSE(group->States()[0]->Storyboard()->Completed.HasHandlers());
}

TEST_F(UiVisualTreeHelperExtensionsTest, WaitingForLayoutEndsAtTheNextPassOfALiveElement) {
  auto root = std::make_shared<Grid>();
  auto popup = std::make_shared<Popup>();
  auto text = std::make_shared<TextBlock>("dialog");
  root->Children().Append(popup);
  popup->SetChild(text);
  ui.window->SetContent(root);
  ui.Pump();
  // The text gets its first layout from the popup opening. The wait starts before the pump,
  // because the layout pass that ends it happens during the pump.
  popup->SetIsOpen(true);
  auto laidOut = VisualTreeHelperExtensions::WaitForLayoutUpdateAsync(text);
  EXPECT_FALSE(laidOut.IsCompleted());
  ui.Pump();
  EXPECT_TRUE(laidOut.IsCompleted());
  // A width above zero shows that the wait ended after a real layout, which is what a caller needs
  // before measuring the element.
  EXPECT_GT(text->ActualWidth(), 0);
  EXPECT_FALSE(text->LayoutUpdated.HasHandlers());
  // Nothing lays out an element outside the window: no waiting for ever.
  EXPECT_TRUE(
      VisualTreeHelperExtensions::WaitForLayoutUpdateAsync(std::make_shared<TextBlock>()).IsCompleted());
}

TEST_F(UiVisualTreeHelperExtensionsTest, TheDescendantWalkIsTheToolkitsAndFindsTheFirstPanelOfTheWindow) {
  auto content = std::make_shared<Border>();
  auto panel = std::make_shared<Grid>();
  content->SetChild(panel);
  // The type test accepts derived classes, so asking for a Panel finds the Grid. A null root gives
  // an empty walk and does not throw.
  EXPECT_EQ(VisualTreeHelperExtensions::GetFirstDescendantOfType<Panel>(content), panel);
  EXPECT_EQ(VisualTreeHelperExtensions::GetDescendantsOfType<Grid>(content).ToVector().size(), 1u);
  EXPECT_TRUE(VisualTreeHelperExtensions::GetDescendants(nullptr).ToVector().empty());
}

}  // namespace
}  // namespace tarvolin::ui
