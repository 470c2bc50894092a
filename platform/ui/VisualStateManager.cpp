#include "platform/ui/VisualStateManager.h"

#include "platform/ui/Control.h"
#include "platform/ui/UserControl.h"

namespace tarvolin::platform::ui {

const DependencyProperty* VisualStateManager::VisualStateGroupsProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<Groups>, VisualStateManager>(
      "VisualStateGroups", std::shared_ptr<Groups>());
  return p;
}

std::vector<std::shared_ptr<VisualStateGroup>>& VisualStateManager::GetVisualStateGroups(FrameworkElement& element) {
  auto groups = element.Get<std::shared_ptr<Groups>>(VisualStateGroupsProperty());
  if (!groups) {
    groups = std::make_shared<Groups>();
    element.SetValue(VisualStateGroupsProperty(), std::any(groups));
  }
  return *groups;
}

std::shared_ptr<FrameworkElement> VisualStateManager::StatesHost(Control& control) {
  control.ApplyTemplate();
  if (auto root = std::dynamic_pointer_cast<FrameworkElement>(control.TemplateRoot())) return root;
  if (auto user = dynamic_cast<UserControl*>(&control))
    if (auto content = std::dynamic_pointer_cast<FrameworkElement>(user->Content())) return content;
  return std::static_pointer_cast<FrameworkElement>(control.SharedFromThis());
}

bool VisualStateManager::GoToState(Control& control, const std::string& stateName, bool useTransitions) {
  auto host = StatesHost(control);
  if (!host) return false;
  auto groups = host->Get<std::shared_ptr<Groups>>(VisualStateGroupsProperty());
  if (!groups) return false;
  for (auto& group : *groups) {
    for (auto& state : group->States()) {
      if (state->Name() != stateName) continue;
      auto previous = group->CurrentState();
      if (previous == state) return true;
      VisualStateChangedEventArgs args;
      args.OldState = previous;
      args.NewState = state;
      args.Control = &control;
      group->CurrentStateChanging.Invoke(SenderOf(group.get()), args);
      if (previous && previous->Storyboard()) previous->Storyboard()->Stop();
      group->current_ = state;
      if (auto storyboard = state->Storyboard()) {
        storyboard->SetNameScope(host);
        storyboard->Begin();
      }
      group->CurrentStateChanged.Invoke(SenderOf(group.get()), args);
      return true;
    }
  }
  return false;
}

}  // namespace tarvolin::platform::ui
