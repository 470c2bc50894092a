/*
 * Lets visual states switch themselves as the window is resized. A state's triggers sit in a
 * shared list stored on it as an attached property. Follow checks a host's groups once and, if
 * some state has triggers, ties a Follower to the host's Loaded and Unloaded events. While
 * attached, the Follower passes each window size to Evaluate, which picks at most one state per
 * group and hands it to VisualStateManager. At least one trigger must be added before Follow runs,
 * or the host is never hooked up.
 */
#include "platform/ui/markup/AdaptiveTrigger.h"

#include "platform/ui/Control.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::markup {

namespace {

const DependencyProperty* TriggersProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<StateTriggers>, AdaptiveStates>(
      "AdaptiveStateTriggers", std::shared_ptr<StateTriggers>());
  return p;
}

/// Keeps a host in step with the window while it is loaded.
struct Follower {
  std::weak_ptr<FrameworkElement> host;
  std::weak_ptr<Window> window;
  EventToken sizeToken = 0;

  void Attach(FrameworkElement& element) {
    // Dropping the previous subscription first keeps a repeated Loaded from leaving two size
    // handlers behind.
    Detach();
    std::shared_ptr<Window> current =
        element.OwningWindow() ? element.OwningWindow()->weak_from_this().lock() : nullptr;
    if (!current) current = Window::Current();
    window = current;
    // The handler captures the host weakly and not the Follower, so the window's event keeps
    // neither alive.
    std::weak_ptr<FrameworkElement> weakHost = host;
    sizeToken = current->SizeChanged.Add([weakHost](const std::any&, const WindowSizeChangedEventArgs& args) {
      if (auto h = weakHost.lock()) AdaptiveStates::Evaluate(*h, args.Size.Width, args.Size.Height);
    });
    // SizeChanged reports only later changes, so the present size is evaluated here.
    auto bounds = current->Bounds();
    AdaptiveStates::Evaluate(element, bounds.Width, bounds.Height);
  }
  void Detach() {
    if (auto w = window.lock(); w && sizeToken) w->SizeChanged.Remove(sizeToken);
    sizeToken = 0;
    window.reset();
  }
  ~Follower() { Detach(); }
};

/// The control whose look `host` is: the templated control, the user control it is the content of,
/// or the host itself.
Control* OwnerOf(FrameworkElement& host) {
  // The walk starts at the host itself and passes over controls whose states live on some other
  // element.
  for (UIElement* e = &host; e; e = e->VisualParent()) {
    if (auto control = dynamic_cast<Control*>(e))
      if (VisualStateManager::StatesHost(*control).get() == &host) return control;
  }
  return nullptr;
}

}  // namespace

const DependencyProperty* AdaptiveTrigger::MinWindowWidthProperty() {
  static auto p = DependencyProperty::Register<double, AdaptiveTrigger>("MinWindowWidth", 0.0);
  return p;
}
const DependencyProperty* AdaptiveTrigger::MinWindowHeightProperty() {
  static auto p = DependencyProperty::Register<double, AdaptiveTrigger>("MinWindowHeight", 0.0);
  return p;
}

const StateTriggers& AdaptiveStates::TriggersOf(const VisualState& state) {
  // Static, so the returned reference stays valid for states without triggers.
  static const StateTriggers none;
  auto triggers = state.Get<std::shared_ptr<StateTriggers>>(TriggersProperty());
  return triggers ? *triggers : none;
}

void AdaptiveStates::AddTrigger(VisualState& state, std::shared_ptr<AdaptiveTrigger> trigger) {
  auto triggers = state.Get<std::shared_ptr<StateTriggers>>(TriggersProperty());
  if (!triggers) {
    triggers = std::make_shared<StateTriggers>();
    // The property and the local pointer share one list, so the push below needs no second
    // SetValue.
    state.SetValue(TriggersProperty(), std::any(triggers));
  }
  triggers->push_back(std::move(trigger));
}

void AdaptiveStates::Follow(FrameworkElement& host) {
  auto groups = host.Get<std::shared_ptr<std::vector<std::shared_ptr<VisualStateGroup>>>>(
      VisualStateManager::VisualStateGroupsProperty());
  if (!groups) return;
  bool any = false;
  for (auto& group : *groups)
    for (auto& state : group->States()) any = any || !TriggersOf(*state).empty();
  if (!any) return;
  auto follower = std::make_shared<Follower>();
  follower->host = std::static_pointer_cast<FrameworkElement>(host.SharedFromThis());
  // The handlers own the follower and the follower holds the host weakly: no cycle through the host.
  host.Loaded.Add([follower](const std::any&, const RoutedEventArgs&) {
    if (auto h = follower->host.lock()) follower->Attach(*h);
  });
  host.Unloaded.Add([follower](const std::any&, const RoutedEventArgs&) { follower->Detach(); });
  // A host that is already loaded would otherwise stay unattached until its next Loaded.
  if (host.IsLoaded()) follower->Attach(host);
}

void AdaptiveStates::Evaluate(FrameworkElement& host, double width, double height) {
  auto groups = host.Get<std::shared_ptr<std::vector<std::shared_ptr<VisualStateGroup>>>>(
      VisualStateManager::VisualStateGroupsProperty());
  auto control = OwnerOf(host);
  if (!groups || !control) return;
  for (auto& group : *groups) {
    std::shared_ptr<VisualState> best;
    // Starting below zero lets a state that asks for 0 by 0 win when nothing stricter holds.
    double bestWidth = -1, bestHeight = -1;
    for (auto& state : group->States()) {
      const auto& triggers = TriggersOf(*state);
      if (triggers.empty()) continue;
      double needWidth = 0, needHeight = 0;
      bool holds = true;
      for (auto& trigger : triggers) {
        holds = holds && width >= trigger->MinWindowWidth() && height >= trigger->MinWindowHeight();
        // A state with several triggers needs all of them, so it is ranked by its largest width
        // and largest height.
        needWidth = std::max(needWidth, trigger->MinWindowWidth());
        needHeight = std::max(needHeight, trigger->MinWindowHeight());
      }
      if (!holds) continue;
      // At width 800, with states needing 0, 600 and 1000, the last fails and 600 beats 0. On a
      // full tie the earlier state stays.
      if (needWidth > bestWidth || (needWidth == bestWidth && needHeight > bestHeight)) {
        best = state;
        bestWidth = needWidth;
        bestHeight = needHeight;
      }
    }
    // When no state's triggers hold, the group keeps the state it is in.
    if (best) VisualStateManager::GoToState(*control, best->Name(), true);
  }
}

}  // namespace tarvolin::platform::ui::markup
