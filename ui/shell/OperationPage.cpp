#include "ui/shell/OperationPage.h"

#include "foundation/injection/Factory.h"
#include "platform/ui/Window.h"
#include "ui/controls/SelectionListener.h"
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

void OperationPage::WatchCompletedMessage() {
  auto completed = FindName("CompletedControl");
  if (!completed) return;
  completed_ = completed;
  completed->RegisterPropertyChangedCallback(
      UIElement::VisibilityProperty(),
      [this](DependencyObject&, const DependencyProperty*) { OnCompletedMessageVisibilityChanged(); });
}

void OperationPage::OnCompletedMessageVisibilityChanged() {
  auto completed = completed_.lock();
  auto window = Window::Current();
  if (!completed || !window || !IsLive()) return;
  if (completed->Visibility() == Visibility::Visible) {
    // Enter closes the message; the page's controls behind it are not where the keys go.
    auto accept = completed->FindName("AcceptButton");
    if (!accept || !FocusFirstIn(*accept)) FocusFirstIn(*completed);
    return;
  }
  bool focusWasInMessage = false;
  for (auto* e = window->FocusedElement().get(); e; e = e->VisualParent())
    if (e == completed.get()) focusWasInMessage = true;
  if (focusWasInMessage || !window->FocusedElement()) FocusMain();
}

void OperationPage::CoupleSelection(ListViewBase& list, std::shared_ptr<IBindableVector> selected) {
  list.ClearBinding(SelectionListener::ItemsProperty());
  SelectionListener::SetItems(&list, std::move(selected));
}

void OperationPage::OnPackingPageUnloaded() {
  if (!backToken_ || !SystemNavigationManager) return;
  SystemNavigationManager->BackRequested.Remove(backToken_);
  backToken_ = 0;
}

}  // namespace tarvolin::ui::shell
