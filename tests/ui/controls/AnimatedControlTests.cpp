/*
 * Tests the advertising panels and the star rating control, moving time forward with ui.Advance so
 * that storyboards run without real waiting. A panel alternates two storyboards, the end of one
 * starting the other, as long as it is visible, loaded, full size and in a shown window; a tap on
 * it opens the store page or explains in a toast why not. The rating control lets its stars appear
 * in a repeating wave until a rating is chosen by tap or key. Loading has a part in starting both
 * animations, so tests put the control into the window and pump before they look at it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/StoreLinks.h"
#include "platform/system/ToastNotificationManager.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "ui/controls/AnimatedControls.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

using tarvolin::testing::Part;

class AnimatedControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;

  // Pumping lets the control finish loading before the call returns. The same pointer comes back,
  // so the call can wrap a make_shared.
  template <typename T>
  std::shared_ptr<T> Shown(const std::shared_ptr<T>& control) {
    ui.window->SetContent(control);
    ui.Pump();
    return control;
  }
  // Empty content unloads the control, while the test's own pointer keeps it alive for further
  // checks or another load.
  void Hide() {
    ui.window->SetContent(nullptr);
    ui.Pump();
  }
};

// The factory function gives each case a panel of its own. The zipStart value is the horizontal
// offset at which the loop begins and to which it must return whenever it stops.
struct AdsCase {
  const char* name;
  std::function<std::shared_ptr<AdsAnimationControl>()> make;
  double zipStart;
};

/// Collects the toasts shown.
class ToastTexts final : public platform::system::IToastPresenter {
 public:
  void Show(const std::shared_ptr<const platform::system::ToastNotification>& toast) override {
    texts.push_back(toast->Text(0));
  }
  std::vector<std::string> texts;
};

TEST_F(AnimatedControlTest, AClickOnAnAdPanelOpensTheStorePageOrSaysWhyNot) {
  auto toasts = std::make_shared<ToastTexts>();
  platform::system::ToastNotificationManager::AddPresenter(toasts);
  testing::RecordingLauncher launcher;
  auto pro = Shown(std::make_shared<AdsProAnimationControl>());
  auto adFree = std::make_shared<AdsFullAnimationControl>();
  // The toast texts are cleared before each click, so a check sees only its own. The launcher's
  // addresses are not cleared and add up: 0, then 1, then 2.
  auto click = [&](AdsAnimationControl& panel) {
    toasts->texts.clear();
    panel.RaiseTapped();
    ui.Pump();
  };

  // No store address: nothing can open the store's page, and the toast says why.
  click(*pro);
  EXPECT_TRUE(launcher.Uris().empty());
  ASSERT_EQ(toasts->texts.size(), 1u);
  EXPECT_NE(toasts->texts[0].find("StoreWebAddress"), std::string::npos) << toasts->texts[0];

  auto& settings = platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  settings.Insert(platform::system::StoreLinks::StoreWebAddressSettingKey, std::string("https://store.example/apps/"));
  launcher.SetResult(false);  // nothing to open an address with
  Shown(adFree);
  click(*adFree);
  // The launcher records an address even when it reports failure. The count shows that the panel
  // tried, the toast that the attempt failed.
  EXPECT_EQ(launcher.Uris().size(), 1u);
  EXPECT_EQ(toasts->texts, (std::vector<std::string>{"The store's page could not be opened."}));

  launcher.SetResult(true);
  click(*adFree);
  EXPECT_EQ(launcher.Uris().size(), 2u);
  EXPECT_TRUE(toasts->texts.empty()) << "opened: nothing to say";
  // The setting and the presenter sit in shared state outside the fixture, so the test takes them
  // out itself.
  settings.Remove(platform::system::StoreLinks::StoreWebAddressSettingKey);
  platform::storage::ApplicationData::CloseAll();
  platform::system::ToastNotificationManager::RemovePresenter(toasts);
}

TEST_F(AnimatedControlTest, AnAdPanelLoopsOnlyWhileVisibleLoadedAndFull) {
  for (const auto& c : {AdsCase{"pro", [] { return std::make_shared<AdsProAnimationControl>(); }, -190.0},
                        AdsCase{"full", [] { return std::make_shared<AdsFullAnimationControl>(); }, -190.0}}) {
    SCOPED_TRACE(c.name);
    auto panel = c.make();
    EXPECT_EQ(panel->ZipStartOffset(), c.zipStart);
    auto storyboard = [&](const char* key) {
      return std::dynamic_pointer_cast<Storyboard>(detail::AsDependencyObject(panel->Resources().Lookup(key)));
    };
    auto first = storyboard("FirstTextAnimation");
    auto second = storyboard("SecondAnimation");
    ASSERT_TRUE(first && second);
    // The loop moves the icon through this transform, so its TranslateX shows whether the icon has
    // gone back to its start.
    auto zip = std::dynamic_pointer_cast<CompositeTransform>(Part<UIElement>(*panel, "ZipPanel")->RenderTransform());
    ASSERT_NE(zip, nullptr);
    auto smallView = Part<UIElement>(*panel, "SmallView");
    auto fullView = Part<UIElement>(*panel, "FullView");
    for (const char* name : {"SmallViewLabel", "SmallViewIcon", "RootGrid"}) Part<FrameworkElement>(*panel, name);
    Shown(panel);

    panel->SetIsSmall(true);  // not in use: the layout switch is ignored
    panel->SetIsSmall(false);
    EXPECT_FALSE(panel->IsAnimationRunning());
    EXPECT_EQ(first->GetCurrentState(), ClockState::Stopped);

    panel->SetIsVisible(true);
    EXPECT_TRUE(panel->IsAnimationRunning());
    EXPECT_EQ(fullView->Visibility(), Visibility::Visible);
    EXPECT_EQ(smallView->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(first->GetCurrentState(), ClockState::Active);
    Hide();  // unloading stops the loop, loading starts it again, subscribed once
    EXPECT_FALSE(panel->IsAnimationRunning());
    // A handler left behind here would be joined by a second one on the next load, and each end of
    // a storyboard would then start its successor twice.
    EXPECT_EQ(first->Completed.HandlerCount(), 0u);
    Shown(panel);
    EXPECT_TRUE(panel->IsAnimationRunning());
    EXPECT_EQ(first->Completed.HandlerCount(), 1u);
    EXPECT_EQ(second->Completed.HandlerCount(), 1u);

    // Each step must outlast the storyboard that is running but not the one it starts: 1 s ends
    // the text, a further 1.5 s ends the slide, and another 1 s ends the text again.
    ui.Advance(1s);  // the text has faded in: the icon slides
    EXPECT_EQ(second->GetCurrentState(), ClockState::Active);
    ui.Advance(1500ms);  // the icon has arrived: the text again
    EXPECT_EQ(first->GetCurrentState(), ClockState::Active);
    ui.Advance(1s);
    EXPECT_EQ(second->GetCurrentState(), ClockState::Active);

    // The small layout stops the loop instead of pausing it: both storyboards are stopped, the
    // icon is back at its start and the Completed handler is gone.
    panel->SetIsSmall(true);
    EXPECT_FALSE(panel->IsAnimationRunning());
    EXPECT_EQ(smallView->Visibility(), Visibility::Visible);
    EXPECT_EQ(fullView->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(first->GetCurrentState(), ClockState::Stopped);
    EXPECT_EQ(second->GetCurrentState(), ClockState::Stopped);
    EXPECT_EQ(zip->TranslateX(), c.zipStart);
    EXPECT_EQ(second->Completed.HandlerCount(), 0u);
    // IsVisible is still set from before, so going back to the full layout is enough to restart
    // the loop.
    panel->SetIsSmall(false);
    EXPECT_TRUE(panel->IsAnimationRunning());
    panel->SetIsVisible(false);
    EXPECT_FALSE(panel->IsAnimationRunning());
    EXPECT_EQ(zip->TranslateX(), c.zipStart);
    Hide();
  }
}

TEST_F(AnimatedControlTest, AnAdPanelRestsWhileItsWindowIsHiddenAndOtherwiseRedrawsOnlyItselfAtAModestRate) {
  auto page = std::make_shared<Grid>();
  auto panel = std::make_shared<AdsProAnimationControl>();
  // Left and top alignment place the panel at the page's origin, where the rectangle used for the
  // bounds check below begins, give or take its margin of 2.
  panel->SetHorizontalAlignment(HorizontalAlignment::Left);
  panel->SetVerticalAlignment(VerticalAlignment::Top);
  page->Children().Append(panel);
  Shown(page);
  panel->SetIsVisible(true);
  ASSERT_TRUE(panel->IsAnimationRunning());
  auto zip = std::dynamic_pointer_cast<CompositeTransform>(Part<UIElement>(*panel, "ZipPanel")->RenderTransform());

  // What a presenter draws over two seconds of the loop (one frame whenever something asks for one).
  auto frames = [&](std::chrono::milliseconds span) {
    // Taking the region first discards anything already waiting to be drawn, so only redraws
    // requested during the span are counted.
    ui.window->TakeDirtyRegion();
    std::size_t count = 0;
    Rect drawn = Rect::Empty();
    for (auto at = 0ms; at < span; at += 5ms) {
      // Time moves in steps of 5 ms with at most one frame counted per step, so a span of 2000 ms
      // could yield no more than 400.
      ui.Advance(5ms);
      if (!ui.window->IsRedrawPending()) continue;
      ++count;
      Rect region = ui.window->TakeDirtyRegion();
      // The first region is taken as it is and later ones widen it to the rectangle around both.
      // For horizontal extents 10 to 30 and 20 to 50, the left edge is min(10, 20) = 10 and the
      // width max(30, 50) - 10 = 40.
      drawn = drawn.IsEmpty() ? region : Rect{std::min(drawn.X, region.X), std::min(drawn.Y, region.Y),
                                              std::max(drawn.Right(), region.Right()) - std::min(drawn.X, region.X),
                                              std::max(drawn.Bottom(), region.Bottom()) - std::min(drawn.Y, region.Y)};
    }
    return std::pair{count, drawn};
  };
  auto [count, drawn] = frames(2000ms);
  EXPECT_GE(count, 20u) << "the panel does not move";
  // Two seconds at FrameRate allow 2 * FrameRate frames, and the check tolerates two more.
  EXPECT_LE(count, 2 * static_cast<std::size_t>(AdsAnimationControl::FrameRate) + 2);
  // The panel's own area; a turning icon's corners may reach a pixel or two past it.
  Rect own{-2, -2, panel->ActualWidth() + 4, panel->ActualHeight() + 4};
  EXPECT_GE(drawn.X, own.X);
  EXPECT_GE(drawn.Y, own.Y);
  EXPECT_LE(drawn.Right(), own.Right());
  EXPECT_LE(drawn.Bottom(), own.Bottom()) << "the loop redraws more than its panel";

  // Minimised: the loop stops where it starts, and nothing asks for frames until the window shows.
  ui.window->SetVisible(false);
  // The panel is still loaded and its IsVisible still set, so the hidden window alone has stopped
  // it.
  EXPECT_FALSE(panel->IsAnimationRunning());
  EXPECT_EQ(zip->TranslateX(), panel->ZipStartOffset());
  EXPECT_EQ(frames(5000ms).first, 0u) << "a hidden panel asks for frames";
  // In a shown window this switch to small and back would restart the loop.
  panel->SetIsSmall(true);
  panel->SetIsSmall(false);
  EXPECT_FALSE(panel->IsAnimationRunning()) << "a layout change while hidden does not start it";
  ui.window->SetVisible(true);
  // No property of the panel was touched; the window's return alone resumes the loop.
  EXPECT_TRUE(panel->IsAnimationRunning());
  EXPECT_GE(frames(1000ms).first, 10u);

  // Hidden, then taken off the page: the window's showing again no longer reaches it.
  ui.window->SetVisible(false);
  Hide();
  ui.window->SetVisible(true);
  EXPECT_FALSE(panel->IsAnimationRunning());
}

/// Records the appearance states each star of `rate` goes to.
struct WaveRecorder {
  // Only changes made after construction are recorded. The handlers capture this, so the recorder
  // must stay where it was built while the stars change state.
  explicit WaveRecorder(RateControl& rate) {
    auto rating = rate.StarRatingControl();
    // The outer list gets its full length up front because the handlers write to moves[i] by star
    // index.
    moves.resize(rating->ItemCount());
    for (std::size_t i = 0; i < rating->ItemCount(); ++i) {
      auto root = std::dynamic_pointer_cast<FrameworkElement>(rating->Star(i)->VisualChild(0));
      for (auto& group : VisualStateManager::GetVisualStateGroups(*root))
        if (group->Name() == "AppearanceStateGroup")
          group->CurrentStateChanged.Add([this, i](const std::any&, const VisualStateChangedEventArgs& e) {
            moves[i].push_back(e.NewState->Name());
          });
    }
  }
  std::vector<std::vector<std::string>> moves;
};

// Looks for the states on the star's first visual child, to which the groups are attached. The
// result is null when the star has no such group or state.
std::shared_ptr<Storyboard> AppearOf(RatingItem& star) {
  auto root = std::dynamic_pointer_cast<FrameworkElement>(star.VisualChild(0));
  for (auto& group : VisualStateManager::GetVisualStateGroups(*root))
    if (group->Name() == "AppearanceStateGroup")
      for (auto& state : group->States())
        if (state->Name() == "Appear") return state->Storyboard();
  return nullptr;
}

TEST_F(AnimatedControlTest, TheStarsAppearOneAfterAnotherAndTheWaveRepeats) {
  auto rate = std::make_shared<RateControl>();
  for (const char* name : {"ClosePopupButton", "ContentGrid", "StarRatingControl", "ReviewText"})
    Part<FrameworkElement>(*rate, name);
  EXPECT_TRUE(rate->Resources().LookupAs<Style>("RatingItemStyle"));
  Shown(rate);
  auto rating = rate->StarRatingControl();
  ASSERT_EQ(rating->ItemCount(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    auto appear = AppearOf(*rating->Star(i));
    ASSERT_NE(appear, nullptr);
    // The stars share one rhythm and differ only in their delay: 0, 256, 512, 768 and 1024 ms.
    EXPECT_EQ(appear->BeginTime(), TimeSpan(256ms * i)) << i;
    // The last star's delay has not passed yet, so a storyboard already counts as active while it
    // waits for its begin time.
    EXPECT_EQ(appear->GetCurrentState(), ClockState::Active) << i;
  }
  WaveRecorder recorder(*rate);
  PointerRoutedEventArgs entered(rating->Star(1).get());
  // The pointer over the second star changes how that star is reset: it goes to AppearEver between
  // two waves, where the others go to NotAppear.
  rating->Star(1)->RaisePointerEntered(entered);
  // The last star starts at 1024 ms, and 600 ms more are enough for it to finish, which is the
  // moment the next wave begins.
  ui.Advance(1024ms + 600ms);  // the last star has appeared: all start again together
  for (std::size_t i = 0; i < 5; ++i) {
    std::vector<std::string> expected{i == 1 ? "AppearEver" : "NotAppear", "Appear"};
    EXPECT_EQ(recorder.moves[i], expected) << i;
    // The new wave must keep the staggered delays, or the stars would appear together from the
    // second round on.
    EXPECT_EQ(AppearOf(*rating->Star(i))->BeginTime(), TimeSpan(256ms * i));
    EXPECT_EQ(AppearOf(*rating->Star(i))->GetCurrentState(), ClockState::Active) << i;
  }
}

TEST_F(AnimatedControlTest, AStarWithoutItsAppearanceStatesDoesNotHoldUpTheWave) {
  auto rate = Shown(std::make_shared<RateControl>());
  Hide();
  auto rating = rate->StarRatingControl();
  auto root = std::dynamic_pointer_cast<FrameworkElement>(rating->Star(2)->VisualChild(0));
  auto& groups = VisualStateManager::GetVisualStateGroups(*root);
  // The group is removed while the rating is unloaded, so the wave set up by the next load finds
  // the third star without it. Waiting for that star to finish would keep the wave from ever
  // repeating.
  std::erase_if(groups, [](auto& group) { return group->Name() == "AppearanceStateGroup"; });
  Shown(rate);  // a new load of the rating starts a new wave with the four stars that can appear
  WaveRecorder recorder(*rate);
  ui.Advance(1024ms + 600ms);
  // Two moves, a reset and a new Appear, make up one repeat.
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(recorder.moves[i].size(), 2u) << i;
  EXPECT_TRUE(recorder.moves[2].empty());
  // A second round of the same length adds two more moves, so the last star reaches 4.
  ui.Advance(1024ms + 600ms);
  EXPECT_EQ(recorder.moves[4].size(), 4u);
}

TEST_F(AnimatedControlTest, TappingAStarRatesAndLowRatingsAskForAReview) {
  auto rate = Shown(std::make_shared<RateControl>());
  auto rating = rate->StarRatingControl();
  auto review = Part<TextBox>(*rate, "ReviewText");
  EXPECT_EQ(review->Visibility(), Visibility::Collapsed);
  struct Case {
    std::size_t star;
    Visibility review;
  };
  // Star indexes start at 0, so index 3 means a rating of 4. The review box shows for a rating of
  // 2 and hides again when a rating of 5 follows.
  for (auto [star, expected] : {Case{3, Visibility::Collapsed}, Case{1, Visibility::Visible}, Case{4, Visibility::Collapsed}}) {
    rating->Star(star)->RaiseTapped();
    EXPECT_EQ(rating->Value(), static_cast<int>(star) + 1);
    // A rating lights the tapped star and those before it. Going from star 3 to star 1 therefore
    // also has to turn two stars off.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(rating->Star(i)->IsSet(), i <= star);
    EXPECT_EQ(review->Visibility(), expected) << star;
  }
}

TEST_F(AnimatedControlTest, AChosenRatingRestsInViewAndTheKeysChooseIt) {
  auto rate = Shown(std::make_shared<RateControl>());
  auto rating = rate->StarRatingControl();
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(rating->Star(i)->IsFocusable()) << "the row is the one tab stop";
  ASSERT_TRUE(rating->IsFocusable());

  // A tap chooses: the wave stops at once and every star rests fully shown, the chosen ones lit.
  WaveRecorder recorder(*rate);
  // This puts the tap in the middle of the first wave: the second star started at 256 ms, while
  // the remaining three are still waiting for their turn.
  ui.Advance(300ms);
  rating->Star(2)->RaiseTapped();
  EXPECT_EQ(ui.window->FocusedElement(), rating) << "the keys go on from the tapped star";
  ui.Advance(4s);
  for (std::size_t i = 0; i < 5; ++i) {
    // Four seconds would hold two full rounds of about 1.6 s. A single move to AppearEver proves
    // that the wave did not come back.
    EXPECT_EQ(recorder.moves[i], std::vector<std::string>{"AppearEver"}) << i;
    EXPECT_NE(AppearOf(*rating->Star(i))->GetCurrentState(), ClockState::Active) << i;
    EXPECT_EQ(rating->Star(i)->IsSet(), i <= 2) << i;
  }

  // The keys on the row: Left and Right one star fewer or more, Home one star, End all five; Left
  // never takes away the last star.
  struct Step {
    VirtualKey key;
    int value;
  };
  // The tap on index 2 left the value at 3. Right leads to 4 and 5 and then stays at 5; Left gives
  // 4, Home 1, a further Left stays at 1, and End gives 5.
  for (auto [key, value] : {Step{VirtualKey::Right, 4}, Step{VirtualKey::Right, 5}, Step{VirtualKey::Right, 5},
                            Step{VirtualKey::Left, 4}, Step{VirtualKey::Home, 1}, Step{VirtualKey::Left, 1},
                            Step{VirtualKey::End, 5}}) {
    rating->RaiseKeyPress(key);
    EXPECT_EQ(rating->Value(), value);
  }
  ui.Advance(4s);
  // The one recorded move is still that of the tap, so changing the rating by key does not disturb
  // the stars' appearance.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(recorder.moves[i].size(), 1u) << "no wave over a choice";
}

TEST_F(AnimatedControlTest, EnterOrSpaceOnTheStarsPressesOKAndOKWithoutStarsFocusesThem) {
  auto rate = Shown(std::make_shared<RateControl>());
  auto rating = rate->StarRatingControl();
  auto ok = Part<Button>(*rate, "SendButton");
  int presses = 0;
  ok->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++presses; });
  ok->Focus(FocusState::Keyboard);
  ok->RaiseKeyPress(VirtualKey::Enter);
  EXPECT_EQ(presses, 1);
  // The click is still raised without a rating; what differs is that the focus moves from the
  // button to the stars.
  EXPECT_EQ(ui.window->FocusedElement(), rating) << "OK with no star chosen sends the keys to the stars";
  rating->RaiseKeyPress(VirtualKey::Right);
  // Enter and Space on the stars each raise the button's Click, so the count goes from 1 to 3. The
  // focus stays on the stars throughout.
  rating->RaiseKeyPress(VirtualKey::Enter);
  rating->RaiseKeyPress(VirtualKey::Space);
  EXPECT_EQ(presses, 3);
  EXPECT_EQ(ui.window->FocusedElement(), rating);
}

}  // namespace
}  // namespace tarvolin::ui
