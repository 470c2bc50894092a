/*
 * Moves a control into a named visual state and plays the storyboards that go with the move.
 * GoToState asks StatesHost for the element holding the groups, stops what the matching group was
 * playing, records the new state, then starts a transition storyboard or, when there is none, the
 * state's own. The group keeps the running transition and its handler token, which the next move
 * needs to detach and stop it. Groups are found only when attached to the element that StatesHost
 * returns.
 */
#include "platform/ui/VisualStateManager.h"

#include <utility>

#include "platform/ui/DoubleAnimation.h"

#include "platform/ui/Control.h"
#include "platform/ui/UserControl.h"

namespace tarvolin::platform::ui {

const DependencyProperty* VisualStateManager::VisualStateGroupsProperty() {
  // The default is a null pointer, not an empty list, because one default list would be shared by
  // every element that had set none.
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<Groups>, VisualStateManager>(
      "VisualStateGroups", std::shared_ptr<Groups>());
  return p;
}

std::vector<std::shared_ptr<VisualStateGroup>>& VisualStateManager::GetVisualStateGroups(FrameworkElement& element) {
  auto groups = element.Get<std::shared_ptr<Groups>>(VisualStateGroupsProperty());
  if (!groups) {
    groups = std::make_shared<Groups>();
    // The new list must be stored on the element: the returned reference outlives the local
    // pointer only because the property also holds the list.
    element.SetValue(VisualStateGroupsProperty(), std::any(groups));
  }
  return *groups;
}

std::shared_ptr<FrameworkElement> VisualStateManager::StatesHost(Control& control) {
  // The template is applied first so that its root can exist before it is asked for. A root or
  // content that is not a FrameworkElement falls through to the next choice, ending with the
  // control itself.
  control.ApplyTemplate();
  if (auto root = std::dynamic_pointer_cast<FrameworkElement>(control.TemplateRoot())) return root;
  if (auto user = dynamic_cast<UserControl*>(&control))
    if (auto content = std::dynamic_pointer_cast<FrameworkElement>(user->Content())) return content;
  return std::static_pointer_cast<FrameworkElement>(control.SharedFromThis());
}

namespace {

/// The most specific transition of `group` from `from` to `to`: both named, then only the target,
/// then only the origin, then neither; null when none applies.
std::shared_ptr<VisualTransition> FindTransition(VisualStateGroup& group, const std::string& from, const std::string& to) {
  std::shared_ptr<VisualTransition> best;
  int bestScore = -1;
  for (const auto& transition : group.Transitions()) {
    if (!transition) continue;
    // A group that has no state yet passes an empty `from`, which only transitions with an empty
    // From match.
    bool fromMatches = transition->From().empty() || transition->From() == from;
    bool toMatches = transition->To().empty() || transition->To() == to;
    if (!fromMatches || !toMatches) continue;
    // To weighs 2 and From 1, so a target-only match (2) beats an origin-only one (1), and both
    // together give 3. A transition naming neither scores 0, which still beats the initial -1. On
    // a tie the earlier transition stays.
    int score = (transition->To().empty() ? 0 : 2) + (transition->From().empty() ? 0 : 1);
    if (score > bestScore) {
      best = transition;
      bestScore = score;
    }
  }
  return best;
}

/// The storyboard that carries the move into `state`: the transition's own, or one generated from the
/// numbers the state animates; null when there is nothing to play.
std::shared_ptr<Storyboard> TransitionStoryboard(const VisualTransition& transition, const VisualState& state) {
  if (auto own = transition.Storyboard()) return own;
  if (transition.GeneratedDuration() <= TimeSpan::zero() || !state.Storyboard()) return nullptr;
  auto generated = std::make_shared<Storyboard>();
  for (const auto& child : state.Storyboard()->Children()) {
    auto animation = std::dynamic_pointer_cast<DoubleAnimation>(child);
    // Children of other kinds, or without a To value, get no generated step; they take effect when
    // the state's own storyboard begins afterwards.
    if (!animation || !animation->To()) continue;
    // A separate animation is built because the state's own one is still played, unchanged, after
    // the transition.
    auto step = std::make_shared<DoubleAnimation>();
    step->SetTo(animation->To());
    step->SetDuration(transition.GeneratedDuration());
    step->SetEasingFunction(transition.GeneratedEasingFunction());
    if (auto target = animation->Target()) Storyboard::SetTarget(*step, target);
    Storyboard::SetTargetName(*step, animation->TargetName());
    Storyboard::SetTargetProperty(*step, animation->TargetPropertyId());
    generated->Children().push_back(step);
  }
  // Null instead of an empty storyboard makes GoToState begin the state at once.
  return generated->Children().empty() ? nullptr : generated;
}

void BeginState(VisualState& state, const std::shared_ptr<FrameworkElement>& host) {
  if (auto storyboard = state.Storyboard()) {
    // The name scope is set before Begin so that animations naming their target can be resolved
    // within the host.
    storyboard->SetNameScope(host);
    storyboard->Begin();
  }
}

}  // namespace

bool VisualStateManager::GoToState(Control& control, const std::string& stateName, bool useTransitions) {
  auto host = StatesHost(control);
  if (!host) return false;
  // Read directly rather than through GetVisualStateGroups, which would store an empty list on an
  // element that has none.
  auto groups = host->Get<std::shared_ptr<Groups>>(VisualStateGroupsProperty());
  if (!groups) return false;
  for (auto& group : *groups) {
    for (auto& state : group->States()) {
      // The first match in group order wins; a state of the same name in a later group is not
      // reached.
      if (state->Name() != stateName) continue;
      auto previous = group->CurrentState();
      if (previous == state) return true;
      VisualStateChangedEventArgs args;
      args.OldState = previous;
      args.NewState = state;
      args.Control = &control;
      group->CurrentStateChanging.Invoke(SenderOf(group.get()), args);
      if (previous && previous->Storyboard()) previous->Storyboard()->Stop();
      if (auto running = std::exchange(group->transition_, nullptr)) {
        // The handler is removed before Stop, so the abandoned transition can no longer begin the
        // state it was heading for.
        running->Completed.Remove(group->transitionToken_);
        running->Stop();
      }
      // Set before anything starts, because the completion handler compares against the current
      // state.
      group->current_ = state;
      auto transition = useTransitions ? FindTransition(*group, previous ? previous->Name() : std::string(), stateName)
                                       : nullptr;
      auto carrier = transition ? TransitionStoryboard(*transition, *state) : nullptr;
      if (carrier) {
        // The state's own storyboard begins once the transition has played, if the group is still
        // headed for that state.
        std::weak_ptr<VisualStateGroup> weakGroup = group;
        // The handler holds weak pointers because the group owns the carrier and the carrier owns
        // the handler; a strong pointer to the group would keep all of them alive in a cycle.
        std::weak_ptr<VisualState> weakState = state;
        std::weak_ptr<FrameworkElement> weakHost = host;
        group->transition_ = carrier;
        group->transitionToken_ = carrier->Completed.Add([weakGroup, weakState, weakHost](const std::any&, const EventArgs&) {
          auto g = weakGroup.lock();
          auto s = weakState.lock();
          auto h = weakHost.lock();
          if (g && s && h && g->CurrentState() == s) BeginState(*s, h);
        });
        carrier->SetNameScope(host);
        carrier->Begin();
      } else {
        BeginState(*state, host);
      }
      // Raised once the storyboard has been started, so a transition may still be playing at this
      // point.
      group->CurrentStateChanged.Invoke(SenderOf(group.get()), args);
      return true;
    }
  }
  return false;
}

}  // namespace tarvolin::platform::ui
