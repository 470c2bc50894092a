#include "platform/ui/SystemNavigationManager.h"

namespace tarvolin::platform::ui {

SystemNavigationManager& SystemNavigationManager::GetForCurrentView() {
  // Never destroyed: pages and the root control that outlive static destruction (the window is held
  // until exit) still unsubscribe from it.
  static auto* manager = new SystemNavigationManager();
  return *manager;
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
