/*
 * Runs storyboards on the scope's manual clock, so a test moves time by exact amounts and reads
 * the animated property right after. An animation needs a target, given directly or by name, and a
 * target property before its storyboard begins; the storyboard then overlays the property and
 * raises Completed when its last child ends. The final test checks object lifetimes instead:
 * running animations and toasts must not keep the dispatcher or its clock alive.
 */
#include "platform/ui/Storyboard.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/system/ToastNotification.h"
#include "platform/ui/Border.h"
#include "platform/ui/CompositeTransform.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/ObjectAnimationUsingKeyFrames.h"
#include "platform/ui/dialogs/ToastOverlay.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

using namespace std::chrono_literals;

class StoryboardTest : public ::testing::Test {
 protected:
  // Returns a storyboard that is ready but not begun, animating the fixture element's opacity and
  // counting completions in the fixture. Callers may still add children or change the animation
  // before they call Begin.
  std::shared_ptr<Storyboard> Fade(TimeSpan duration, double from, double to) {
    auto animation = std::make_shared<DoubleAnimation>();
    animation->SetFrom(from);
    animation->SetTo(to);
    animation->SetDuration(duration);
    Storyboard::SetTarget(*animation, element);
    Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
    auto storyboard = std::make_shared<Storyboard>();
    storyboard->Children().push_back(animation);
    storyboard->Completed.Add([this](const std::any&, const EventArgs&) { ++completed; });
    return storyboard;
  }

  testing::UiTestScope ui;
  std::shared_ptr<Border> element = std::make_shared<Border>();
  int completed = 0;
};

TEST_F(StoryboardTest, AnimatesOnTheManualClockAndCompletesOnceAtItsEnd) {
  auto storyboard = Fade(200ms, 0, 1);
  storyboard->Begin();
  // The starting value is applied inside Begin, before the clock has moved.
  EXPECT_EQ(element->Opacity(), 0);
  ui.Advance(100ms);
  EXPECT_NEAR(element->Opacity(), 0.5, 1e-9);
  EXPECT_EQ(completed, 0);
  // This brings the clock to 199 ms, one short of the end, so the next millisecond must be the one
  // that completes it.
  ui.Advance(99ms);
  EXPECT_EQ(completed, 0);
  ui.Advance(1ms);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(element->Opacity(), 1);
  EXPECT_EQ(storyboard->GetCurrentState(), ClockState::Filling);
  // In the Filling state the final value is held, and further time does not raise Completed again.
  ui.Advance(1s);
  EXPECT_EQ(completed, 1);
}

TEST_F(StoryboardTest, StoppingDropsTheAnimatedValueAndNeverCompletes) {
  // This is the element's own value, which the animation covers without overwriting. After 50 of
  // 200 ms from 1 to 0 the opacity reads 0.75, and Stop uncovers 0.3 again.
  element->SetOpacity(0.3);
  auto storyboard = Fade(200ms, 1, 0);
  storyboard->Begin();
  ui.Advance(50ms);
  EXPECT_NEAR(element->Opacity(), 0.75, 1e-9);
  storyboard->Stop();
  EXPECT_EQ(element->Opacity(), 0.3);
  ui.Advance(1s);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(storyboard->GetCurrentState(), ClockState::Stopped);
}

TEST_F(StoryboardTest, BeginTimeDelaysAChildAndTheStoryboardWaitsForItsLongestChild) {
  auto storyboard = Fade(100ms, 0, 1);
  auto late = std::make_shared<DoubleAnimation>();
  auto transform = std::make_shared<CompositeTransform>();
  // Without a From value the animation starts at the property's current value, which is 0 here.
  late->SetTo(-190.0);
  late->SetDuration(TimeSpan(100ms));
  late->SetBeginTime(256ms);
  Storyboard::SetTarget(*late, transform);
  Storyboard::SetTargetProperty(*late, CompositeTransform::TranslateXProperty());
  storyboard->Children().push_back(late);
  storyboard->Begin();
  // The fade ended at 100 ms, but the late child is just 300 - 256 = 44 ms into its 100, so the
  // storyboard is not complete. It ends at 256 + 100 = 356 ms.
  ui.Advance(300ms);
  EXPECT_EQ(completed, 0);
  EXPECT_NEAR(transform->TranslateX(), -190.0 * 0.44, 1e-9);
  ui.Advance(56ms);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(transform->TranslateX(), -190.0);
}

TEST_F(StoryboardTest, KeyFramesSwitchValuesAtTheirTimesAndZeroLengthStoryboardsStillCompleteLater) {
  auto frames = std::make_shared<ObjectAnimationUsingKeyFrames>();
  // Both frames fall at time zero, and the later one in the list wins, so the element ends up
  // collapsed.
  frames->KeyFrames().push_back({0ms, Visibility::Visible});
  frames->KeyFrames().push_back({TimeSpan(0ms), Visibility::Collapsed});
  Storyboard::SetTarget(*frames, element);
  Storyboard::SetTargetProperty(*frames, UIElement::VisibilityProperty());
  auto storyboard = std::make_shared<Storyboard>();
  storyboard->Children().push_back(frames);
  storyboard->Completed.Add([this](const std::any&, const EventArgs&) { ++completed; });
  storyboard->Begin();
  EXPECT_EQ(completed, 0);  // never inside Begin: a caller subscribing after Begin still hears it
  // The completion arrives with a pump of the dispatcher; the clock does not have to be advanced
  // by the test.
  ui.Pump();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(element->Visibility(), Visibility::Collapsed);
}

TEST_F(StoryboardTest, RestartingBeginsAgainFromTheStartAndRepeatingForeverNeverCompletes) {
  auto storyboard = Fade(100ms, 0, 1);
  storyboard->Begin();
  ui.Advance(60ms);
  // Beginning again discards the 60 ms already played. The next 60 ms therefore give 0.6, whereas
  // a continued run would have reached 120 ms and completed.
  storyboard->Begin();
  ui.Advance(60ms);
  EXPECT_EQ(completed, 0);
  EXPECT_NEAR(element->Opacity(), 0.6, 1e-9);
  storyboard->Children()[0]->SetRepeatBehavior(RepeatBehavior::ForeverBehavior());
  storyboard->Children()[0]->SetAutoReverse(true);
  storyboard->Begin();
  // The first 100 ms run up to 1 and the remaining 50 run back down, which gives 0.5.
  ui.Advance(150ms);
  EXPECT_NEAR(element->Opacity(), 0.5, 1e-9);
  ui.Advance(10s);
  EXPECT_EQ(completed, 0);
}

TEST_F(StoryboardTest, TargetNamesResolveInTheNameScopeAndAnUnknownNameFails) {
  auto scope = std::make_shared<Border>();
  element->SetName("Card");
  scope->SetChild(element);
  auto animation = std::make_shared<DoubleAnimation>();
  animation->SetTo(0.0);
  animation->SetDuration(TimeSpan(10ms));
  Storyboard::SetTargetName(*animation, "Card");
  Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
  auto storyboard = std::make_shared<Storyboard>();
  storyboard->Children().push_back(animation);
  // The name cannot be resolved without a scope, even though the element already sits under its
  // parent. The failed Begin leaves the storyboard usable: the same object runs once the scope is
  // set.
  EXPECT_THROW(storyboard->Begin(), InvalidOperationException);
  storyboard->SetNameScope(scope);
  storyboard->Begin();
  ui.Advance(10ms);
  EXPECT_EQ(element->Opacity(), 0);
}

// One row of the lifetime test. The scope passed to start is destroyed before the object it
// returns, so that object must survive without it.
struct PendingTimerCase {
  const char* name;
  // Starts something that leaves a timer on the scope's clock; returns what keeps it going.
  std::function<std::shared_ptr<void>(testing::UiTestScope&)> start;
};

// The dispatcher owns its clock, so a timer on that clock must not own the dispatcher.
TEST(ClockTimers, ATimerLeftPendingKeepsNeitherTheDispatcherNorItsClockAlive) {
  const std::vector<PendingTimerCase> cases = {
      {"a storyboard still running",
       [](testing::UiTestScope&) -> std::shared_ptr<void> {
         auto element = std::make_shared<Border>();
         auto animation = std::make_shared<DoubleAnimation>();
         animation->SetTo(0.5);
         animation->SetDuration(10s);
         Storyboard::SetTarget(*animation, element);
         Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
         auto storyboard = std::make_shared<Storyboard>();
         storyboard->Children().push_back(animation);
         storyboard->Begin();
         using Running = std::pair<std::shared_ptr<Border>, std::shared_ptr<Storyboard>>;
         // Both objects go behind one untyped pointer, so neither is destroyed when the lambda
         // returns and the ten second animation is still unfinished when the scope ends.
         return std::make_shared<Running>(element, storyboard);
       }},
      {"a toast still on screen",
       [](testing::UiTestScope& ui) -> std::shared_ptr<void> {
         auto overlay = std::make_shared<dialogs::ToastOverlay>();
         auto toast = std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastText01);
         toast->SetText(0, "done");
         overlay->Show(toast);
         ui.Advance(1s);
         return overlay;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Weak pointers observe the two objects without prolonging their lives, which strong ones
    // would do and so defeat the check.
    std::weak_ptr<async::Dispatcher> dispatcher;
    std::weak_ptr<async::Clock> clock;
    std::shared_ptr<void> running;
    {
      testing::UiTestScope ui;
      dispatcher = ui.dispatcher;
      clock = ui.clock;
      running = c.start(ui);
    }
    // The order matters: the dispatcher must be gone while the running object is still held, but
    // the clock is required to be gone only after that object is released.
    EXPECT_TRUE(dispatcher.expired());
    running.reset();
    EXPECT_TRUE(clock.expired());
  }
}

}  // namespace
}  // namespace tarvolin::platform::ui
