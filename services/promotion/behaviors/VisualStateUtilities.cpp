/*
 * Finds the control that owns the visual states around an element and switches its state.
 * FindNearestStatefulControl climbs the logical parents, asking HasVisualStateGroupsDefined
 * whether to stop and ShouldContinueTreeWalk whether the next parent may be entered.
 */
#include "services/promotion/behaviors/VisualStateUtilities.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/ContentPresenter.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/VisualStateManager.h"

namespace tarvolin::services::promotion::behaviors {

using platform::ui::Control;
using platform::ui::FrameworkElement;

bool VisualStateUtilities::GoToState(const std::shared_ptr<Control>& control, const std::string& stateName,
                                     bool useTransitions) {
  if (!control) throw platform::ArgumentNullException("control");
  if (stateName.empty()) throw platform::ArgumentNullException("stateName");
  // States defined in a template exist only once it is applied, so a control not yet laid out
  // would otherwise not find them.
  control->ApplyTemplate();
  return platform::ui::VisualStateManager::GoToState(*control, stateName, useTransitions);
}

bool VisualStateUtilities::HasVisualStateGroupsDefined(FrameworkElement* element) {
  return element && !platform::ui::VisualStateManager::GetVisualStateGroups(*element).empty();
}

// Judges the parent about to be entered. A user control ends the walk, which keeps it inside that
// control's content. An element without a logical parent is still entered when its visual parent
// is a control or content presenter, as for a template's root.
bool VisualStateUtilities::ShouldContinueTreeWalk(FrameworkElement* element) {
  if (!element || dynamic_cast<platform::ui::UserControl*>(element)) return false;
  if (element->Parent()) return true;
  auto parent = element->VisualParent();
  return dynamic_cast<Control*>(parent) || dynamic_cast<platform::ui::ContentPresenter*>(parent);
}

std::shared_ptr<Control> VisualStateUtilities::FindNearestStatefulControl(const std::shared_ptr<FrameworkElement>& element) {
  if (!element) throw platform::ArgumentNullException("element");
  FrameworkElement* current = element.get();
  while (!HasVisualStateGroupsDefined(current) && ShouldContinueTreeWalk(current->Parent())) current = current->Parent();
  if (!HasVisualStateGroupsDefined(current)) return nullptr;
  // Groups on a template's root belong to the control being templated, so the visual parent is
  // tried before the element itself.
  if (auto parent = dynamic_cast<Control*>(current->VisualParent()))
    return std::static_pointer_cast<Control>(parent->SharedFromThis());
  if (auto self = dynamic_cast<Control*>(current)) return std::static_pointer_cast<Control>(self->SharedFromThis());
  return nullptr;
}

}  // namespace tarvolin::services::promotion::behaviors
