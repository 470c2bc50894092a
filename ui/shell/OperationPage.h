// What the packing and unpacking pages share: the title-bar back button is shown while they are, and
// a back request (the button or the back key) goes back when there is a page to go back to; it is
// then marked handled. The navigation provider is taken from the factory when the first such page is
// made, which is always after the application object bound it.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "ui/shell/BackgroundLayoutPage.h"

namespace tarvolin::workflow {
class IApplicationNavigationProvider;
}

namespace tarvolin::ui::shell {

class OperationPage : public BackgroundLayoutPage {
 public:
  ~OperationPage() override;

  void OnBackButtonPressed(platform::ui::BackRequestedEventArgs& e);
  void OnPackingPageUnloaded();

 protected:
  OperationPage();
  /// Shows the back button and listens to back requests (again, when a kept page is shown again).
  void ShowBackButton();
  void OnNavigatedTo(const platform::ui::NavigationEventArgs& args) override;
  static std::shared_ptr<workflow::IApplicationNavigationProvider> NavigationProvider();

 private:
  platform::EventToken backToken_ = 0;
};

}  // namespace tarvolin::ui::shell
