// The application's helpers over the element tree and its visual states: the breadth-first
// descendant walk (the toolkit's walk) with typed filters, the storyboard of a visual state, a move to
// a visual state that completes when the state's storyboard has played, and a wait for the next
// layout pass. Dialogs use them to play their open and close animations and to wait until an opened
// popup has been laid out.
#pragma once

#include <memory>
#include <string>

#include "foundation/extensions/VisualTreeHelperExtensions.h"
#include "platform/async/Task.h"
#include "platform/ui/Control.h"
#include "platform/ui/Storyboard.h"

namespace tarvolin::ui {

class VisualTreeHelperExtensions {
 public:
  using Node = std::shared_ptr<platform::ui::DependencyObject>;

  /// All descendants of `element`, breadth-first, produced while enumerated; empty for null.
  static foundation::LazySequence<Node> GetDescendants(const Node& element) {
    return foundation::VisualTreeHelperExtensions::GetDescendants(element);
  }
  template <typename T>
  static foundation::LazySequence<std::shared_ptr<T>> GetDescendantsOfType(const Node& element) {
    return foundation::VisualTreeHelperExtensions::GetDescendantsOfType<T>(element);
  }
  template <typename T>
  static std::shared_ptr<T> GetFirstDescendantOfType(const Node& element) {
    return foundation::VisualTreeHelperExtensions::GetFirstDescendantOfType<T>(element);
  }

  /// The storyboard of the state `stateName`, looked for in the group `stateGroupName` of `element`
  /// first and then in every group; null when there is no such state or it has no storyboard.
  static std::shared_ptr<platform::ui::Storyboard> GetStoryboardForVisualState(
      platform::ui::FrameworkElement& element, const std::string& stateGroupName,
      const std::string& stateName);

  /// Moves `control` to `stateName` (states held by `visualStatesHost`) and completes when the state's
  /// storyboard has completed; at once when the state has no storyboard, the control is already in
  /// that state, or the move does not happen. UI thread.
  static platform::async::Task<> GoToVisualStateAsync(
      const std::shared_ptr<platform::ui::Control>& control,
      const std::shared_ptr<platform::ui::FrameworkElement>& visualStatesHost,
      const std::string& stateGroupName, const std::string& stateName);
  /// The same with the states held where the control keeps them (its template root).
  static platform::async::Task<> GoToVisualStateAsync(const std::shared_ptr<platform::ui::Control>& control,
                                                      const std::string& stateGroupName,
                                                      const std::string& stateName);

  /// Completes at the element's next layout pass (at once for an element outside the window's tree,
  /// which gets no layout passes). UI thread.
  static platform::async::Task<> WaitForLayoutUpdateAsync(
      const std::shared_ptr<platform::ui::FrameworkElement>& element);
};

}  // namespace tarvolin::ui
