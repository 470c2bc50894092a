/*
 * Finds visual states by name and turns two toolkit events, a storyboard's completion and a layout
 * update, into tasks that can be awaited. Both public lookups go through FindState, so they agree
 * on which state a name means. A move subscribes to the storyboard first, then asks for the state,
 * then checks whether anything is really playing. When there is nothing to wait for, the task
 * returned is already complete, so a caller does not hang on an event that will not come.
 */
#include "ui/controls/VisualTreeHelperExtensions.h"

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/Window.h"
#include "ui/controls/EventAsync.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::async::Task;
using platform::async::TaskCompletionSource;

namespace {
// A state together with the group that holds it. Both pointers are set or both are null.
struct Found {
  std::shared_ptr<VisualStateGroup> group;
  std::shared_ptr<VisualState> state;
};

// Searches the named group first and falls back to every group. If "Open" exists in groups A and B
// and the caller names B, B's state is returned; with an empty or unknown group name the first
// match in group order, A's, is returned.
Found FindState(FrameworkElement& element, const std::string& stateGroupName, const std::string& stateName) {
  auto& groups = VisualStateManager::GetVisualStateGroups(element);
  if (!stateGroupName.empty()) {
    for (auto& group : groups) {
      if (group->Name() != stateGroupName) continue;
      for (auto& state : group->States())
        if (state->Name() == stateName) return {group, state};
      // Only the first group with the requested name is tried; a state missing there is then
      // looked for in all groups.
      break;
    }
  }
  for (auto& group : groups)
    for (auto& state : group->States())
      if (state->Name() == stateName) return {group, state};
  return {};
}

// A finished task, for paths that have nothing to wait for.
Task<> Completed() {
  TaskCompletionSource<> done;
  done.TrySetResult();
  return done.GetTask();
}
}  // namespace

std::shared_ptr<Storyboard> VisualTreeHelperExtensions::GetStoryboardForVisualState(
    FrameworkElement& element, const std::string& stateGroupName, const std::string& stateName) {
  auto found = FindState(element, stateGroupName, stateName);
  return found.state ? found.state->Storyboard() : nullptr;
}

Task<> VisualTreeHelperExtensions::GoToVisualStateAsync(
    const std::shared_ptr<Control>& control, const std::shared_ptr<FrameworkElement>& visualStatesHost,
    const std::string& stateGroupName, const std::string& stateName) {
  // This is a plain function and not a coroutine, so null arguments throw directly at the call
  // instead of failing the returned task.
  if (!control) throw platform::ArgumentNullException("control");
  if (!visualStatesHost) throw platform::ArgumentNullException("visualStatesHost");
  auto found = FindState(*visualStatesHost, stateGroupName, stateName);
  auto storyboard = found.state ? found.state->Storyboard() : nullptr;
  // Read before the move, since afterwards the current state could be the requested one in either
  // case.
  bool alreadyThere = found.group && found.group->CurrentState() == found.state;
  TaskCompletionSource<> done;
  platform::EventToken token = 0;
  // Subscribing comes before GoToState so that a completion raised early is not missed. The
  // handler holds the storyboard weakly, because a strong pointer stored in the storyboard's own
  // event would keep it alive in a cycle. The handler also needs its own token to unsubscribe, but
  // that is known after Add returns, so it is passed through a shared slot.
  if (storyboard && !alreadyThere) {
    auto weak = std::weak_ptr<Storyboard>(storyboard);
    auto tokenSlot = std::make_shared<platform::EventToken>(0);
    token = storyboard->Completed.Add([weak, tokenSlot, done](const std::any&, const platform::EventArgs&) {
      if (auto s = weak.lock()) s->Completed.Remove(*tokenSlot);
      done.TrySetResult();
    });
    *tokenSlot = token;
  }
  // The move goes by state name alone; the group name has a say only in which storyboard is
  // awaited.
  bool moved = VisualStateManager::GoToState(*control, stateName, true);
  // Nothing to wait for when no storyboard runs now: no state, no storyboard, already there, or a
  // move that did not start this storyboard (its Completed would never come).
  bool running = storyboard && storyboard->GetCurrentState() == ClockState::Active;
  if (!moved || alreadyThere || !running) {
    // A nonzero token means the subscription was made, so storyboard cannot be null here. Removing
    // the handler keeps it from lingering until some later run of the same storyboard.
    if (token != 0) storyboard->Completed.Remove(token);
    done.TrySetResult();
  }
  return done.GetTask();
}

Task<> VisualTreeHelperExtensions::GoToVisualStateAsync(const std::shared_ptr<Control>& control,
                                                        const std::string& stateGroupName,
                                                        const std::string& stateName) {
  if (!control) throw platform::ArgumentNullException("control");
  auto host = VisualStateManager::StatesHost(*control);
  // Without a host there are no states to look in, so the move is not attempted and the caller
  // gets a finished task.
  if (!host) return Completed();
  return GoToVisualStateAsync(control, host, stateGroupName, stateName);
}

Task<> VisualTreeHelperExtensions::WaitForLayoutUpdateAsync(
    const std::shared_ptr<FrameworkElement>& element) {
  if (!element) throw platform::ArgumentNullException("element");
  if (!element->IsLive()) return Completed();
  auto window = element->OwningWindow();
  auto next = EventAsync::FromEvent<platform::EventArgs>(
      [element](EventAsync::Handler<platform::EventArgs> handler) {
        return element->LayoutUpdated.Add(handler);
      },
      [element](platform::EventToken token) { element->LayoutUpdated.Remove(token); },
      // Make sure a pass comes even when nothing else changed.
      [window] { window->InvalidateLayout(); });
  // The event wait carries the event arguments, which callers do not need, so its completion is
  // passed on to a plain task.
  TaskCompletionSource<> done;
  auto state = next.State();
  state->OnCompleted([done] { done.TrySetResult(); });
  return done.GetTask();
}

}  // namespace tarvolin::ui
