/*
 * Drives two looping animations from code: the ad panels' two-step loop and the rating's wave of
 * stars. Both work by chaining Completed handlers, where the end of one storyboard begins the
 * next. For the panels, property changes, loading and window visibility lead to ChangeControlState
 * or StopZipAnimation, which start or stop the loop. For the rating, OnItemLoaded gathers the
 * stars until the loaded and expected counts meet, then OnAppearCompleted counts finished stars
 * and replays the wave. Handlers capture the control itself, so their tokens are kept where they
 * have to be removed again.
 */
#include "ui/controls/AnimatedControls.h"

#include <algorithm>
#include <cctype>

#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/system/Launcher.h"
#include "platform/system/StoreLinks.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ui::markup::XamlRegistration;

namespace {
// clang-format off
const XamlRegistration<AdsAnimationControl> adsAnimationControlType("Tarvolin.Controls.AdsAnimationControl", [](auto& t) { t.Base("UserControl").Properties({&AdsAnimationControl::IsSmallProperty, &AdsAnimationControl::IsVisibleProperty}); });
// The two panels add no properties of their own; IsSmall and IsVisible come from the shared base
// type, which is registered above.
const XamlRegistration<AdsProAnimationControl> adsProAnimationControlType("Tarvolin.Controls.AdsProAnimationControl", [](auto& t) { t.Base("Tarvolin.Controls.AdsAnimationControl"); });
const XamlRegistration<AdsFullAnimationControl> adsFullAnimationControlType("Tarvolin.Controls.AdsFullAnimationControl", [](auto& t) { t.Base("Tarvolin.Controls.AdsAnimationControl"); });
const XamlRegistration<RateControl> rateControlType("Tarvolin.Controls.RateControl", [](auto& t) { t.Base("UserControl"); });
// clang-format on

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  // The form with both end iterators makes strings of different length unequal instead of reading
  // past the shorter one. The characters are taken as unsigned because std::tolower is undefined
  // for negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::shared_ptr<VisualStateGroup> GroupOf(FrameworkElement& root, const std::string& name) {
  for (const auto& group : VisualStateManager::GetVisualStateGroups(root))
    if (group && group->Name() == name) return group;
  return nullptr;
}

/// The root of a star's template (its first visual child), which holds the star's visual states.
std::shared_ptr<FrameworkElement> StarRoot(Control& item) {
  // The template is applied first, since the visual child looked up next is created from it.
  item.ApplyTemplate();
  if (item.VisualChildrenCount() == 0) return nullptr;
  return std::dynamic_pointer_cast<FrameworkElement>(item.VisualChild(0));
}
}  // namespace

// --- the ad panels ---

const DependencyProperty* AdsAnimationControl::IsSmallProperty() {
  static auto p = DependencyProperty::Register<bool, AdsAnimationControl>(
      "IsSmall", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        if (std::any_cast<bool>(e.NewValue) != std::any_cast<bool>(e.OldValue))
          ChangeControlState(static_cast<AdsAnimationControl*>(&d), std::any_cast<bool>(e.NewValue));
      });
  return p;
}
const DependencyProperty* AdsAnimationControl::IsVisibleProperty() {
  static auto p = DependencyProperty::Register<bool, AdsAnimationControl>(
      "IsVisible", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto& self = static_cast<AdsAnimationControl&>(d);
        // Hiding stops the loop directly: ChangeControlState returns at once for a panel that is
        // not visible and would leave it running.
        if (std::any_cast<bool>(e.NewValue))
          ChangeControlState(&self, self.IsSmall());
        else
          self.StopZipAnimation();
      });
  return p;
}

// The markup is loaded first because the storyboards, the panel and its transform are all looked
// up in it. Any of them may come back null, which the later code tests for.
AdsAnimationControl::AdsAnimationControl(const char* uri, double zipStartOffset) : zipStartOffset_(zipStartOffset) {
  InitializeComponent(uri);
  auto storyboard = [this](const char* key) {
    return std::dynamic_pointer_cast<Storyboard>(platform::ui::detail::AsDependencyObject(Resources().Lookup(key)));
  };
  firstTextAnimation_ = storyboard("FirstTextAnimation");
  secondAnimation_ = storyboard("SecondAnimation");
  for (auto& step : {firstTextAnimation_, secondAnimation_})
    if (step) step->SetDesiredFrameRate(FrameRate);
  if (auto panel = Part<UIElement>("ZipPanel"))
    zipAnimation_ = std::dynamic_pointer_cast<CompositeTransform>(panel->RenderTransform());
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    // The window is followed from load to unload, since it is only looked up once the panel is
    // loaded. The state is then applied again, which starts the loop if the panel is visible and
    // full.
    FollowWindow(true);
    ChangeControlState(this, IsSmall());
  });
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) {
    FollowWindow(false);
    StopZipAnimation();
  });
  Tapped.Add([](const std::any&, TappedRoutedEventArgs& args) {
    // Marking the tap as handled keeps it from also acting on the elements around the panel.
    args.Handled = true;
    platform::async::FireAndForget(OpenProductPageAsync());
  });
}

// The window can outlive the panel and its handler captures this, so the subscription must end
// here even if no unload came.
AdsAnimationControl::~AdsAnimationControl() { FollowWindow(false); }

void AdsAnimationControl::FollowWindow(bool follow) {
  // The previous subscription is dropped in both cases, so a second load does not leave two
  // handlers behind. The window is held weakly and may have closed in the meantime.
  if (auto window = window_.lock()) window->VisibilityChanged.Remove(windowToken_);
  window_.reset();
  windowToken_ = 0;
  auto* window = follow ? OwningWindow() : nullptr;
  if (!window) return;
  window_ = window->weak_from_this();
  // Nobody sees a minimised or hidden window: the loop stops, and starts again when it shows.
  windowToken_ = window->VisibilityChanged.Add([this](const std::any&, const VisibilityChangedEventArgs& e) {
    if (e.Visible)
      ChangeControlState(this, IsSmall());
    else
      StopZipAnimation();
  });
}

platform::async::Task<> AdsAnimationControl::OpenProductPageAsync() {
  bool opened = false;
  try {
    auto launch = platform::system::Launcher::LaunchUriAsync(ProductLink());
    opened = co_await launch;
  } catch (const std::exception&) {
    opened = false;  // an opener that could not be started opened nothing
  }
  // Both a launcher that reports false and one that throws go on to the toast, whose text depends
  // on whether a store address is configured.
  if (opened) co_return;
  auto toast = std::make_shared<platform::system::ToastNotification>(platform::system::ToastTemplateType::ToastText01);
  toast->SetText(0, platform::system::StoreLinks::WebBaseFromSettings().empty()
                        ? "The store can't be opened: no store address (\"StoreWebAddress\") is set."
                        : "The store's page could not be opened.");
  platform::system::ToastNotificationManager::CreateToastNotifier().Show(toast);
}

std::string AdsAnimationControl::ProductLink() {
  return "ms-windows-store:PDP?PFN=" + platform::appmodel::Package::Current()->Id().FamilyName;
}

AdsProAnimationControl::AdsProAnimationControl()
    : AdsAnimationControl("ms-appx:///Controls/AdsProAnimationControl.xaml", ZipStart) {}
AdsFullAnimationControl::AdsFullAnimationControl()
    : AdsAnimationControl("ms-appx:///Controls/AdsFullAnimationControl.xaml", ZipStart) {}

void AdsAnimationControl::ChangeControlState(AdsAnimationControl* control, bool isSmall) {
  // A change of IsSmall on a hidden panel is not lost: IsVisible turning true calls this again
  // with the current value.
  if (!control || !control->IsVisible()) return;
  if (isSmall) {
    VisualStateManager::GoToState(*control, "Small", false);
    control->StopZipAnimation();
  } else {
    VisualStateManager::GoToState(*control, "Full", false);
    // A panel without an owning window counts as showing, so only a window known to be hidden
    // holds the loop back.
    if (auto* window = control->OwningWindow(); window && !window->Visible())
      control->StopZipAnimation();
    else
      control->StartZipAnimation();
  }
}

void AdsAnimationControl::StartZipAnimation() {
  // Starting twice would add the Completed handlers twice while only the last tokens are kept, so
  // StopZipAnimation could not remove the first pair.
  if (isAnimationRunning_ || !firstTextAnimation_ || !secondAnimation_) return;
  auto self = std::dynamic_pointer_cast<FrameworkElement>(SharedFromThis());
  firstTextAnimation_->SetNameScope(self);
  secondAnimation_->SetNameScope(self);
  firstToken_ = firstTextAnimation_->Completed.Add(
      [this](const std::any&, const platform::EventArgs&) { secondAnimation_->Begin(); });
  // Closes the circle: the transform jumps back to its start, -190 for both panels, before the
  // first step plays again.
  secondToken_ = secondAnimation_->Completed.Add([this](const std::any&, const platform::EventArgs&) {
    if (zipAnimation_) zipAnimation_->SetTranslateX(zipStartOffset_);
    firstTextAnimation_->Begin();
  });
  firstTextAnimation_->Begin();
  isAnimationRunning_ = true;
}

void AdsAnimationControl::StopZipAnimation() {
  if (!isAnimationRunning_) return;
  // The handlers go before the storyboards stop, so that no completion can begin the other step
  // while the loop is being taken down.
  firstTextAnimation_->Completed.Remove(firstToken_);
  secondAnimation_->Completed.Remove(secondToken_);
  firstToken_ = secondToken_ = 0;
  firstTextAnimation_->Stop();
  secondAnimation_->Stop();
  if (zipAnimation_) zipAnimation_->SetTranslateX(zipStartOffset_);
  isAnimationRunning_ = false;
}

// --- the rating panel ---

RateControl::RateControl() {
  InitializeComponent("ms-appx:///Controls/RateControl.xaml");
  rating_ = Part<Rating>("StarRatingControl");
  // IsChosen reads rating_ without a test, so every handler that leads to it is added only after
  // this check.
  if (!rating_) return;
  rating_->Loaded.Add([this](const std::any&, const RoutedEventArgs&) { OnStarRatingControlLoaded(); });
  valueToken_ = rating_->RegisterPropertyChangedCallback(Rating::ValueProperty(), [this](DependencyObject&, const DependencyProperty*) {
    if (IsChosen()) RestStars();
  });
  auto ok = Part<Button>("SendButton");
  if (!ok) return;
  // As on a button: Enter presses when it goes down, Space when it comes up.
  rating_->KeyDown.Add([ok](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Handled || e.Key != VirtualKey::Enter) return;
    e.Handled = true;
    ok->PerformClick();
  });
  rating_->KeyUp.Add([ok](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Handled || e.Key != VirtualKey::Space) return;
    e.Handled = true;
    ok->PerformClick();
  });
  ok->Click.Add([this](const std::any&, const RoutedEventArgs&) {
    // PerformClick from the keys arrives here as well, so Enter or Space with no star chosen also
    // brings the focus back to the stars.
    if (!IsChosen()) rating_->Focus(FocusState::Keyboard);
  });
}

RateControl::~RateControl() {
  // The rating is shared and may outlive the panel, while the callback captures this.
  if (rating_) rating_->UnregisterPropertyChangedCallback(Rating::ValueProperty(), valueToken_);
}

void RateControl::RestStars() {
  // Completions counted in an interrupted round must not carry over into a later one.
  completedItemsCount_ = 0;
  for (const auto& star : stars_)
    if (auto item = star.item.lock()) VisualStateManager::GoToState(*item, "AppearEver", false);
}

void RateControl::ForgetStars() {
  // Items and storyboards are held weakly because they belong to the rating; those already gone
  // need no removal. Without this, a reload would leave old handlers feeding the new counters.
  for (auto& [item, token] : itemLoadedTokens_)
    if (auto alive = item.lock()) alive->Loaded.Remove(token);
  itemLoadedTokens_.clear();
  for (auto& star : stars_)
    if (auto appear = star.appear.lock()) appear->Completed.Remove(star.completedToken);
  stars_.clear();
}

void RateControl::OnStarRatingControlLoaded() {
  // Each load of the rating starts a new wave with new counters.
  ForgetStars();
  loadedItemsCount_ = completedItemsCount_ = 0;
  std::vector<std::shared_ptr<Control>> items;
  // Containers that do not exist or are not controls are skipped, so the positions in items have
  // no gaps and neither do the delays computed from them.
  for (std::size_t i = 0; i < rating_->ItemCount(); ++i)
    if (auto item = std::dynamic_pointer_cast<Control>(rating_->ContainerFromIndex(i))) items.push_back(item);
  // Must be set before the first OnItemLoaded, which lowers it for stars that cannot take part.
  expectedCount_ = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The handler is stored in the item itself, so a strong pointer here would keep the item alive
    // through its own event.
    std::weak_ptr<Control> weak = items[i];
    auto token = items[i]->Loaded.Add([this, weak, i](const std::any&, const RoutedEventArgs&) {
      if (auto item = weak.lock()) OnItemLoaded(item, i);
    });
    itemLoadedTokens_.emplace_back(items[i], token);
  }
  // Stars loaded before the rating itself did are counted now.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->IsLoaded()) OnItemLoaded(items[i], i);
}

void RateControl::OnItemLoaded(const std::shared_ptr<Control>& item, std::size_t index) {
  for (const auto& star : stars_)
    if (star.item.lock() == item) return;  // counted once per wave
  std::shared_ptr<Storyboard> appear;
  if (auto root = StarRoot(*item))
    if (auto group = GroupOf(*root, "AppearanceStateGroup"))
      for (const auto& state : group->States())
        if (state && state->Name() == "Appear") appear = state->Storyboard();
  if (!appear || !appear->TotalDuration()) {
    // Nothing to wait for: the star is left out of both counts.
    --expectedCount_;
  } else {
    // The delay grows with the position: star 0 begins at once, star 1 after 256 ms and star 3
    // after 768 ms. It stays on the storyboard, so later rounds keep the same spacing.
    appear->SetBeginTime(std::chrono::duration_cast<TimeSpan>(StarDelay * index));
    auto token = appear->Completed.Add([this](const std::any&, const platform::EventArgs&) { OnAppearCompleted(); });
    stars_.push_back({item, appear, token});
    ++loadedItemsCount_;
  }
  // The wave waits for the last star. With five stars of which one has no usable storyboard, the
  // expected count falls to 4 and the wave starts once four are loaded, whichever comes last. If
  // none can take part, nothing starts.
  if (loadedItemsCount_ != expectedCount_ || expectedCount_ == 0) return;
  if (IsChosen()) RestStars();
  else for (const auto& star : stars_) PlayAppear(star);
}

void RateControl::PlayAppear(const Star& star) {
  auto item = star.item.lock();
  auto appear = star.appear.lock();
  if (!item || !appear) return;
  VisualStateManager::GoToState(*item, "Appear", false);
  // A star already in "Appear" does not move again; its storyboard is played anyway, so that the wave
  // never waits for a star whose animation did not start.
  if (appear->GetCurrentState() != ClockState::Active) appear->Begin();
}

void RateControl::OnAppearCompleted() {
  // Only the last completion passes: with five stars, the first four return here and the fifth
  // ends the round.
  if (++completedItemsCount_ != stars_.size()) return;
  completedItemsCount_ = 0;
  // A star may have been chosen while the round was playing, so the choice is tested again before
  // the next one.
  if (IsChosen()) {
    RestStars();
    return;
  }
  for (const auto& star : stars_) {
    auto item = star.item.lock();
    if (!item) continue;
    bool pointerOver = false;
    // The state name is compared without regard to case. A star with no such group or no current
    // state counts as not under the pointer.
    if (auto root = StarRoot(*item))
      if (auto common = GroupOf(*root, "CommonStates"))
        if (auto current = common->CurrentState()) pointerOver = EqualsIgnoringCase(current->Name(), "PointerOver");
    // Each star must leave "Appear" first, or PlayAppear's move to that state would be no change.
    // The one under the pointer passes through the lit state instead of going dark.
    VisualStateManager::GoToState(*item, pointerOver ? "AppearEver" : "NotAppear", false);
    PlayAppear(star);
  }
}

}  // namespace tarvolin::ui
