// What the packing and unpacking pages share: the title-bar back button is shown while they are, and
// a back request (the button or the back key) does what Esc does: over a dialog it is the dialog's
// Esc; else a page holding unsaved choices asks first, and otherwise it goes back when there is a
// page to go back to. It is then marked handled. While the completion message of a run shows, its OK button holds the focus;
// when it closes, the focus goes back to the page's list. The navigation provider is taken from the factory when the first such page is
// made, which is always after the application object bound it.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "platform/ui/IBindableVector.h"
#include "platform/ui/ListViewBase.h"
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
  /// Follows the page's "CompletedControl" (call once the markup is loaded).
  void WatchCompletedMessage();
  /// Keeps the view model's list of selected entries and the list's selection the same. The markup's
  /// binding of that list is evaluated before the page has its view model, so the page sets it itself.
  static void CoupleSelection(platform::ui::ListViewBase& list, std::shared_ptr<platform::ui::IBindableVector> selected);
  static std::shared_ptr<workflow::IApplicationNavigationProvider> NavigationProvider();
  /// Asked on a back request before the page goes back: a page that holds the person's unsaved
  /// choices asks its leave question (and goes back itself on Yes) and answers true.
  virtual bool AskBeforeLeaving() { return false; }

 private:
  void OnCompletedMessageVisibilityChanged();

  platform::EventToken backToken_ = 0;
  std::weak_ptr<platform::ui::FrameworkElement> completed_;
};

}  // namespace tarvolin::ui::shell
