/*
 * Connects an attached command property to the navigation provider's Navigated event. Changing the
 * property, or reading it through the getter, makes sure one handler is subscribed to the provider
 * the factory currently gives. That handler looks up the command on the page just reached and runs
 * it with the event's arguments. The subscription is shared by the whole process: one static
 * record, guarded by a mutex.
 */
#include "ui/navigation/ApplicationNavigationTracker.h"

#include <mutex>

#include "foundation/injection/Factory.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::ui {

using namespace platform::ui;
using workflow::IApplicationNavigationProvider;

namespace {

const markup::XamlRegistration<ApplicationNavigationTracker> applicationNavigationTrackerType(
    "DeriziVazoviz.Core.ApplicationNavigation.ApplicationNavigationTracker",
    [](auto& t) { t.Attached({&ApplicationNavigationTracker::NavigatedToPageCommandProperty}); });

// The provider is held weakly, so this record does not keep it alive; the token belongs to that
// provider alone.
struct Subscription {
  std::mutex mutex;
  std::weak_ptr<IApplicationNavigationProvider> provider;
  platform::EventToken token = 0;
};
Subscription& TheSubscription() {
  static Subscription subscription;
  return subscription;
}

}  // namespace

const DependencyProperty* ApplicationNavigationTracker::NavigatedToPageCommandProperty() {
  // Markup sets the property without the accessors: a page that gets a command subscribes the tracker.
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<platform::ICommand>, ApplicationNavigationTracker>(
      "NavigatedToPageCommand", nullptr,
      [](DependencyObject&, const DependencyPropertyChangedEventArgs&) { EnsureSubscribed(); });
  return p;
}

std::shared_ptr<platform::ICommand> ApplicationNavigationTracker::GetNavigatedToPageCommand(DependencyObject* control) {
  if (!control) throw platform::ArgumentNullException("control");
  EnsureSubscribed();
  return control->Get<std::shared_ptr<platform::ICommand>>(NavigatedToPageCommandProperty());
}

void ApplicationNavigationTracker::SetNavigatedToPageCommand(DependencyObject* control,
                                                             std::shared_ptr<platform::ICommand> value) {
  if (!control) throw platform::ArgumentNullException("control");
  control->SetValue(NavigatedToPageCommandProperty(), std::any(std::move(value)));
}

void ApplicationNavigationTracker::EnsureSubscribed() {
  auto& factory = foundation::Factory::CommonFactory();
  // With no binding yet this gives up quietly, and the next property change or getter call tries
  // again.
  if (!factory.IsBindingExist<IApplicationNavigationProvider>()) return;
  auto provider = factory.GetInstance<IApplicationNavigationProvider>();
  auto& subscription = TheSubscription();
  std::lock_guard lock(subscription.mutex);
  auto current = subscription.provider.lock();
  // Without this check, each page that sets a command would add another handler, and one
  // navigation would run the command several times.
  if (current == provider) return;
  // The old token must be used before the next line overwrites it.
  if (current) current->Navigated().Remove(subscription.token);
  subscription.token = provider->Navigated().Add(&ApplicationNavigationTracker::OnNavigated);
  subscription.provider = provider;
}

void ApplicationNavigationTracker::OnNavigated(const std::any& sender, const workflow::NavigationProviderEventArgs& e) {
  // The pointer form of any_cast yields null for a sender of another type; the restoring check is
  // then skipped and the command may still run.
  auto* provider = std::any_cast<IApplicationNavigationProvider*>(&sender);
  if (provider && *provider && (*provider)->IsStackRestoringNow()) return;
  if (!e.ToEntry || !e.ToEntry->Content) return;
  auto command = e.ToEntry->Content->Get<std::shared_ptr<platform::ICommand>>(NavigatedToPageCommandProperty());
  std::any parameter(e);
  if (command && command->CanExecute(parameter)) command->Execute(parameter);
}

}  // namespace tarvolin::ui
