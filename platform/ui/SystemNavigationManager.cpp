#include "platform/ui/SystemNavigationManager.h"

namespace tarvolin::platform::ui {

SystemNavigationManager& SystemNavigationManager::GetForCurrentView() {
  static SystemNavigationManager manager;
  return manager;
}

void SystemNavigationManager::SetAppViewBackButtonVisibility(ui::AppViewBackButtonVisibility visibility) {
  if (visibility == visibility_) return;
  visibility_ = visibility;
  VisibilityChanged.Invoke(std::any(this), EventArgs::Empty());
}

bool SystemNavigationManager::RequestBack() {
  BackRequestedEventArgs args;
  BackRequested.Invoke(std::any(this), args);
  return args.Handled;
}

}  // namespace tarvolin::platform::ui
