// Finding the control whose visual states an element inside a template switches, and switching them.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"

namespace tarvolin::services::promotion::behaviors {

class VisualStateUtilities {
 public:
  /// Applies the control's template, then moves it to the state; false when it has no such state.
  /// Null control: ArgumentNullException("control"); empty name: ArgumentNullException("stateName").
  static bool GoToState(const std::shared_ptr<platform::ui::Control>& control, const std::string& stateName,
                        bool useTransitions);
  /// Walks up from `element` to the first element with visual-state groups of its own and answers the
  /// control they belong to (its parent when that is a control, else the element), or null.
  static std::shared_ptr<platform::ui::Control> FindNearestStatefulControl(
      const std::shared_ptr<platform::ui::FrameworkElement>& element);
  static bool HasVisualStateGroupsDefined(platform::ui::FrameworkElement* element);
  static bool ShouldContinueTreeWalk(platform::ui::FrameworkElement* element);
};

}  // namespace tarvolin::services::promotion::behaviors
