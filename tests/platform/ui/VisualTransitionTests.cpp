/*
 * Checks easing curves by themselves, then in visual state transitions and animations loaded from
 * markup. With transitions wanted, a state change first plays the matching transition, either its
 * own storyboard or a generated animation, and afterwards the new state's storyboard; without them
 * the state's storyboard starts directly. The tests load the markup, put the control into the
 * window, pump, and then advance the clock to points where the expected value can be worked out by
 * hand.
 */
#include "platform/ui/VisualTransition.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/Border.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

using namespace std::chrono_literals;

TEST(EasingTest, EachModeBendsTheProgressAsItsCurveSays) {
  struct Case {
    const char* name;
    std::shared_ptr<EasingFunctionBase> easing;
    EasingMode mode;
    double progress, expected;
  };
  for (const auto& c : {Case{"quadratic in", std::make_shared<QuadraticEase>(), EasingMode::EaseIn, 0.5, 0.25},
                        Case{"quadratic out", std::make_shared<QuadraticEase>(), EasingMode::EaseOut, 0.5, 0.75},
                        Case{"cubic in", std::make_shared<CubicEase>(), EasingMode::EaseIn, 0.5, 0.125},
                        Case{"cubic in-out, first half", std::make_shared<CubicEase>(), EasingMode::EaseInOut, 0.25, 0.0625},
                        Case{"cubic in-out, second half", std::make_shared<CubicEase>(), EasingMode::EaseInOut, 0.75, 0.9375},
                        Case{"sine in, end", std::make_shared<SineEase>(), EasingMode::EaseIn, 1, 1},
                        Case{"sine out, start", std::make_shared<SineEase>(), EasingMode::EaseOut, 0, 0}}) {
    c.easing->SetEasingMode(c.mode);
    EXPECT_NEAR(c.easing->Ease(c.progress), c.expected, 1e-9) << c.name;
  }
}

class VisualTransitionTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;
};

// Going from Off to On widens the box for a second, while going to Off from any state has a
// generated one second change, eased in. Both states set the opacity in zero time, so any gradual
// change comes from a transition. The box's tag merely carries an eased animation for a test to
// fetch; no storyboard in the markup plays it.
constexpr const char* Markup = R"(
<UserControl xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
             xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="Root">
    <VisualStateManager.VisualStateGroups>
      <VisualStateGroup x:Name="Switch">
        <VisualStateGroup.Transitions>
          <VisualTransition From="Off" To="On">
            <Storyboard>
              <DoubleAnimation Storyboard.TargetName="Box" Storyboard.TargetProperty="Width" From="0" To="100" Duration="0:0:1"/>
            </Storyboard>
          </VisualTransition>
          <VisualTransition To="Off" GeneratedDuration="0:0:1">
            <VisualTransition.GeneratedEasingFunction>
              <QuadraticEase EasingMode="EaseIn"/>
            </VisualTransition.GeneratedEasingFunction>
          </VisualTransition>
        </VisualStateGroup.Transitions>
        <VisualState x:Name="On">
          <Storyboard>
            <DoubleAnimation Storyboard.TargetName="Box" Storyboard.TargetProperty="Opacity" To="1" Duration="0:0:0"/>
          </Storyboard>
        </VisualState>
        <VisualState x:Name="Off">
          <Storyboard>
            <DoubleAnimation Storyboard.TargetName="Box" Storyboard.TargetProperty="Opacity" To="0" Duration="0:0:0"/>
          </Storyboard>
        </VisualState>
      </VisualStateGroup>
    </VisualStateManager.VisualStateGroups>
    <Border x:Name="Box" Width="10" Height="10">
      <Border.Tag>
        <DoubleAnimation x:Name="Eased" From="0" To="100" Duration="0:0:1">
          <DoubleAnimation.EasingFunction><CubicEase EasingMode="EaseIn"/></DoubleAnimation.EasingFunction>
        </DoubleAnimation>
      </Border.Tag>
    </Border>
  </Grid>
</UserControl>)";

TEST_F(VisualTransitionTest, ATransitionPlaysBeforeTheNewStateAndOnlyWhenTransitionsAreWanted) {
  auto control = std::dynamic_pointer_cast<UserControl>(
      std::any_cast<std::shared_ptr<DependencyObject>>(markup::XamlReader::Load(Markup)));
  ASSERT_NE(control, nullptr);
  ui.window->SetContent(control);
  ui.Pump();
  auto box = std::dynamic_pointer_cast<Border>(control->FindName("Box"));
  // The transition to On applies only when coming from Off, so the control must be put into Off
  // first.
  ASSERT_TRUE(VisualStateManager::GoToState(*control, "Off", false));
  ui.Advance(10ms);
  EXPECT_EQ(box->Opacity(), 0);

  auto root = std::dynamic_pointer_cast<FrameworkElement>(control->FindName("Root"));
  // The first state is On, following the order in the markup; reordering the states there would
  // make this pick the wrong storyboard.
  auto on = VisualStateManager::GetVisualStateGroups(*root)[0]->States()[0]->Storyboard();
  ASSERT_TRUE(VisualStateManager::GoToState(*control, "On", true));  // the transition's own storyboard first
  // Half of the second moves the width from 0 to 50, which proves the transition is playing, while
  // the storyboard of On has not begun.
  ui.Advance(500ms);
  EXPECT_NEAR(box->Width(), 50, 1);
  EXPECT_EQ(on->GetCurrentState(), ClockState::Stopped) << "the new state waits for the transition";
  // The total is now 1100 ms, past the transition's end, so the zero-length storyboard of On has
  // had its turn.
  ui.Advance(600ms);
  EXPECT_NE(on->GetCurrentState(), ClockState::Stopped);
  EXPECT_EQ(box->Opacity(), 1);

  ASSERT_TRUE(VisualStateManager::GoToState(*control, "Off", true));  // generated: eased from 1 to 0
  // Eased in, half the time covers 0.5 * 0.5 = 0.25 of the way from 1 to 0, so 0.75 remains.
  ui.Advance(500ms);
  EXPECT_NEAR(box->Opacity(), 0.75, 0.01);
  ui.Advance(600ms);
  EXPECT_EQ(box->Opacity(), 0);

  ASSERT_TRUE(VisualStateManager::GoToState(*control, "On", false));
  // This is far less than the second a transition takes, so reaching 1 shows that none was played.
  ui.Advance(10ms);
  EXPECT_EQ(box->Opacity(), 1) << "no transition when none is wanted";

  ASSERT_TRUE(VisualStateManager::GoToState(*control, "Off", true));
  ASSERT_TRUE(VisualStateManager::GoToState(*control, "On", false));  // interrupts the transition
  // Two seconds would be enough for the interrupted transition to finish and for Off to set the
  // opacity to 0, so staying at 1 shows that it was really cancelled.
  ui.Advance(2s);
  EXPECT_EQ(box->Opacity(), 1);
}

TEST_F(VisualTransitionTest, AnEasedAnimationFollowsItsCurve) {
  auto control = std::dynamic_pointer_cast<UserControl>(
      std::any_cast<std::shared_ptr<DependencyObject>>(markup::XamlReader::Load(Markup)));
  ui.window->SetContent(control);
  ui.Pump();
  auto box = std::dynamic_pointer_cast<Border>(control->FindName("Box"));
  // The tag hands back a general value, so it is first turned into a dependency object and then
  // cast to the animation.
  auto eased = std::dynamic_pointer_cast<DoubleAnimation>(detail::AsDependencyObject(box->Tag()));
  ASSERT_NE(eased, nullptr);
  ASSERT_NE(eased->EasingFunction(), nullptr);
  auto storyboard = std::make_shared<Storyboard>();
  // The markup gives this animation no target, so target and property must be set before the
  // storyboard begins.
  Storyboard::SetTarget(*eased, box);
  Storyboard::SetTargetProperty(*eased, FrameworkElement::WidthProperty());
  storyboard->Children().push_back(eased);
  storyboard->Begin();
  ui.Advance(500ms);
  // The cubic ease-in gives 0.5^3 = 0.125 at half time, which is 12.5 of the 100; a linear
  // animation would already stand at 50.
  EXPECT_NEAR(box->Width(), 12.5, 0.5);
  ui.Advance(600ms);
  EXPECT_EQ(box->Width(), 100);
}

}  // namespace
}  // namespace tarvolin::platform::ui
