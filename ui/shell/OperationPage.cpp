#include "ui/shell/OperationPage.h"

#include "foundation/injection/Factory.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;
}

std::shared_ptr<workflow::IApplicationNavigationProvider> OperationPage::NavigationProvider() {
  static const auto provider =
      foundation::Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>();
  return provider;
}

OperationPage::OperationPage() {
  ShowBackButton();
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) { OnPackingPageUnloaded(); });
}

OperationPage::~OperationPage() { OnPackingPageUnloaded(); }

void OperationPage::ShowBackButton() {
  SystemNavigationManager = &platform::ui::SystemNavigationManager::GetForCurrentView();
  SystemNavigationManager->SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Visible);
  if (backToken_) return;
  backToken_ = SystemNavigationManager->BackRequested.Add(
      [this](const std::any&, BackRequestedEventArgs& e) { OnBackButtonPressed(e); });
}

void OperationPage::OnNavigatedTo(const NavigationEventArgs& args) {
  BackgroundLayoutPage::OnNavigatedTo(args);
  ShowBackButton();
}

void OperationPage::OnBackButtonPressed(BackRequestedEventArgs& e) {
  if (e.Handled) return;
  auto provider = NavigationProvider();
  if (!provider->CanGoBack()) return;
  provider->GoBack();
  e.Handled = true;
}

void OperationPage::OnPackingPageUnloaded() {
  if (!backToken_ || !SystemNavigationManager) return;
  SystemNavigationManager->BackRequested.Remove(backToken_);
  backToken_ = 0;
}

}  // namespace tarvolin::ui::shell
