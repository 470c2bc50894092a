// Runs a command attached to a page each time the navigation provider has navigated to that page
// (with the navigation's arguments), except while a stored history is being replayed. Pages set the
// attached property NavigatedToPageCommand, usually bound to their view model's initialisation.
#pragma once

#include <any>
#include <memory>

#include "platform/core/ICommand.h"
#include "platform/ui/DependencyProperty.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"

namespace tarvolin::platform::ui {
class DependencyObject;
}

namespace tarvolin::ui {

class ApplicationNavigationTracker {
 public:
  static const platform::ui::DependencyProperty* NavigatedToPageCommandProperty();
  /// A null control is an ArgumentNullException ("control"). UI thread.
  static std::shared_ptr<platform::ICommand> GetNavigatedToPageCommand(platform::ui::DependencyObject* control);
  static void SetNavigatedToPageCommand(platform::ui::DependencyObject* control,
                                        std::shared_ptr<platform::ICommand> value);

  /// The provider's Navigated handler: runs the reached page's command when it can run.
  static void OnNavigated(const std::any& sender, const workflow::NavigationProviderEventArgs& e);

 private:
  /// Subscribes once to the factory's navigation provider (again when the factory holds another one).
  static void EnsureSubscribed();
};

}  // namespace tarvolin::ui
