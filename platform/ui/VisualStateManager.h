// Moves controls between visual states. The groups live on the root element of a control's look (the
// template root of a templated control, the content of a user control, or the element itself), as the
// attached VisualStateGroups property; a move stops the group's previous storyboard and begins the new
// state's, with the root as the name scope for target names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/VisualStateGroup.h"

namespace tarvolin::platform::ui {

class Control;
class FrameworkElement;

class VisualStateManager {
 public:
  static const DependencyProperty* VisualStateGroupsProperty();
  /// The groups of `element`, created empty on first use.
  static std::vector<std::shared_ptr<VisualStateGroup>>& GetVisualStateGroups(FrameworkElement& element);

  /// Moves `control` to the state named `stateName`: true when the control has such a state (also when
  /// it is already in it, in which case nothing runs again), false otherwise. Transitions are not
  /// animated separately: a state's storyboard is its transition.
  static bool GoToState(Control& control, const std::string& stateName, bool useTransitions);
  /// The element that holds `control`'s groups, or null.
  static std::shared_ptr<FrameworkElement> StatesHost(Control& control);

 private:
  using Groups = std::vector<std::shared_ptr<VisualStateGroup>>;
};

}  // namespace tarvolin::platform::ui
