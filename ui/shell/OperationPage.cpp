/*
 * Carries the back handling and the completion message shared by the pages derived from it.
 * Constructing or navigating to a page shows the back button and subscribes to back requests;
 * unloading or destroying it unsubscribes, with the token telling which state it is in. A derived
 * page calls WatchCompletedMessage after loading its markup, and from then on the message's
 * visibility decides whether the window is modal to it and where the focus goes.
 */
#include "ui/shell/OperationPage.h"

#include "foundation/injection/Factory.h"
#include "platform/ui/Window.h"
#include "ui/controls/ReportControls.h"
#include "ui/controls/SelectionListener.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;
}

std::shared_ptr<workflow::IApplicationNavigationProvider> OperationPage::NavigationProvider() {
  // Looked up on the first call and then shared by all these pages, so the provider must be bound
  // before that call.
  static const auto provider =
      foundation::Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>();
  return provider;
}

OperationPage::OperationPage() {
  ShowBackButton();
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) { OnPackingPageUnloaded(); });
}

// The back handler captures this, so it must be gone before the page is, even if no unload came
// first.
OperationPage::~OperationPage() { OnPackingPageUnloaded(); }

void OperationPage::ShowBackButton() {
  SystemNavigationManager = &platform::ui::SystemNavigationManager::GetForCurrentView();
  SystemNavigationManager->SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Visible);
  // Both the constructor and OnNavigatedTo come here. A nonzero token means the page already
  // listens, and a second handler would lose the first one's token.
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
  // Marked before the dialog and the leave question get their turn: the request is used up even
  // when the page stays.
  e.Handled = true;
  if (PressEscapeInDialog() || AskBeforeLeaving()) return;
  provider->GoBack();
}

void OperationPage::WatchCompletedMessage() {
  auto completed = FindName("CompletedControl");
  if (!completed) return;
  completed_ = completed;
  // Escape on the message closes it as its OK button does, and nothing else.
  std::weak_ptr<FrameworkElement> weak = completed;
  // The handler holds the message weakly, since a strong pointer stored in the message's own event
  // would keep it alive for good.
  completed->KeyDown.Add([weak](const std::any&, KeyRoutedEventArgs& e) {
    auto message = weak.lock();
    if (e.Handled || e.Key != VirtualKey::Escape || !message) return;
    e.Handled = true;
    auto command = message->GetValue(ui::CompletedControl::TapMessageCommandProperty());
    // The pointer form of any_cast gives null when the property holds another type, so a message
    // without a command just swallows the key.
    if (auto* run = std::any_cast<std::shared_ptr<platform::ICommand>>(&command); run && *run && (*run)->CanExecute({}))
      (*run)->Execute({});
  });
  // A page can be left while its message still shows, and the window would then stay modal to an
  // element no longer on screen.
  Unloaded.Add([weak](const std::any&, const RoutedEventArgs&) {
    if (auto message = weak.lock(); message && Window::Current()) Window::Current()->RemoveModalElement(message.get());
  });
  completed->RegisterPropertyChangedCallback(
      UIElement::VisibilityProperty(),
      [this](DependencyObject&, const DependencyProperty*) { OnCompletedMessageVisibilityChanged(); });
}

void OperationPage::OnCompletedMessageVisibilityChanged() {
  auto completed = completed_.lock();
  auto window = Window::Current();
  if (!completed || !window || !IsLive()) return;
  if (completed->Visibility() == Visibility::Visible) {
    // The message is a dialog over the page: the focus stays inside it until it closes. Enter
    // closes it; the page's controls behind it are not where the keys go.
    window->AddModalElement(completed);
    auto accept = completed->FindName("AcceptButton");
    if (!accept || !FocusFirstIn(*accept)) FocusFirstIn(*completed);
    return;
  }
  window->RemoveModalElement(completed.get());
  bool focusWasInMessage = false;
  for (auto* e = window->FocusedElement().get(); e; e = e->VisualParent())
    if (e == completed.get()) focusWasInMessage = true;
  // Focus that already sits elsewhere is left alone; only focus inside the closed message, or none
  // at all, goes to the main list.
  if (focusWasInMessage || !window->FocusedElement()) FocusMain();
}

void OperationPage::CoupleSelection(ListViewBase& list, std::shared_ptr<IBindableVector> selected) {
  // The markup's binding is dropped first, so that the list set here is the one that counts.
  list.ClearBinding(SelectionListener::ItemsProperty());
  SelectionListener::SetItems(&list, std::move(selected));
}

void OperationPage::OnPackingPageUnloaded() {
  if (!backToken_ || !SystemNavigationManager) return;
  SystemNavigationManager->BackRequested.Remove(backToken_);
  // Zero makes a second call harmless and lets ShowBackButton subscribe again when the page
  // returns.
  backToken_ = 0;
}

}  // namespace tarvolin::ui::shell
