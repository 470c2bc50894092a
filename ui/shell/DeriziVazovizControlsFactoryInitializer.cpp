/*
 * Registers which classes implement the message box, history storage and navigation interfaces in
 * the factory it is given. Other code then asks the factory for the interface and shares one
 * instance.
 */
#include "ui/shell/DeriziVazovizControlsFactoryInitializer.h"

#include "foundation/injection/Factory.h"
#include "ui/dialogs/MessageBoxProvider.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"

namespace tarvolin::ui::shell {

void DeriziVazovizControlsFactoryInitializer::SetBindings(foundation::Factory* initializedFactory) {
  // The check comes before the first Bind, so a null factory fails with a named argument.
  if (!initializedFactory) throw platform::ArgumentNullException("initializedFactory");
  using foundation::LifetimeMode;
  initializedFactory->Bind<workflow::IMessageBoxProvider, ui::MessageBoxProvider>(LifetimeMode::Singleton);
  initializedFactory
      ->Bind<workflow::INavigationHistoryStorageProvider, workflow::NavigationHistoryStorageProvider>(
          LifetimeMode::Singleton);
  initializedFactory->Bind<workflow::IApplicationNavigationProvider, workflow::ApplicationNavigationProvider>(
      LifetimeMode::Singleton);
}

}  // namespace tarvolin::ui::shell
