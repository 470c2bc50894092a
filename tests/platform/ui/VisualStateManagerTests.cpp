/*
 * Sends a templated control through its visual states and checks the opacity of the template's
 * root, the group's current state and the change event. GoToState finds the state by name in the
 * groups attached to that root, stops the storyboard of the state being left and begins the one of
 * the new state. The clock has to be advanced before an animated state shows its final value.
 */
#include "platform/ui/VisualStateManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/Control.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Grid.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

using namespace std::chrono_literals;

// A control whose template offers two states that animate the root's opacity, to 1 and to 0, and
// one without a storyboard. The last lets a test leave an animated state without starting another
// animation.
class Dialog : public Control {
 public:
  Dialog() {
    SetTemplate(std::make_shared<ControlTemplate>([](Control&) -> std::shared_ptr<UIElement> {
      auto root = std::make_shared<Grid>();
      root->SetName("LayoutRoot");
      auto group = std::make_shared<VisualStateGroup>("PopupStates");
      for (auto [name, to] : {std::pair{"OpenPopupState", 1.0}, std::pair{"ClosedPopupState", 0.0}}) {
        auto animation = std::make_shared<DoubleAnimation>();
        animation->SetTo(to);
        animation->SetDuration(TimeSpan(250ms));
        Storyboard::SetTargetName(*animation, "LayoutRoot");
        Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
        auto storyboard = std::make_shared<Storyboard>();
        storyboard->Children().push_back(animation);
        group->States().push_back(std::make_shared<VisualState>(name, storyboard));
      }
      group->States().push_back(std::make_shared<VisualState>("Plain"));
      // The group is attached to the template's root, which is the element where the state manager
      // looks for it.
      VisualStateManager::GetVisualStateGroups(*root).push_back(group);
      return root;
    }));
  }
};

class VisualStateManagerTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;
  std::shared_ptr<Dialog> dialog = std::make_shared<Dialog>();
};

TEST_F(VisualStateManagerTest, GoingToAStateRunsItsStoryboardOnTheTemplateRoot) {
  // The dialog is not placed in the window, so the template's root has to be obtained through this
  // call.
  auto root = std::dynamic_pointer_cast<Grid>(VisualStateManager::StatesHost(*dialog));
  ASSERT_NE(root, nullptr);
  auto& group = *VisualStateManager::GetVisualStateGroups(*root)[0];
  int changes = 0;
  group.CurrentStateChanged.Add([&](const std::any&, const VisualStateChangedEventArgs& e) {
    EXPECT_EQ(e.Control, dialog.get());
    ++changes;
  });
  // A base value of 0 makes both steps visible: the animation raises the opacity to 1, and
  // dropping it later brings back 0.
  root->SetOpacity(0);
  EXPECT_TRUE(VisualStateManager::GoToState(*dialog, "OpenPopupState", true));
  ui.Advance(250ms);
  EXPECT_EQ(root->Opacity(), 1);
  EXPECT_EQ(group.CurrentState()->Name(), "OpenPopupState");
  // Asking for the current state succeeds but is not a change, so the event count stays at one.
  EXPECT_TRUE(VisualStateManager::GoToState(*dialog, "OpenPopupState", true));  // already there
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(VisualStateManager::GoToState(*dialog, "Plain", false));
  EXPECT_EQ(root->Opacity(), 0);  // the open state's animation was stopped
  // An unknown name is reported through the return value, and the group stays in its present
  // state.
  EXPECT_FALSE(VisualStateManager::GoToState(*dialog, "NoSuchState", true));
  EXPECT_EQ(group.CurrentState()->Name(), "Plain");
}

}  // namespace
}  // namespace tarvolin::platform::ui
