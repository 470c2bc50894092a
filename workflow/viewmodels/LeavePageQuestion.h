// The question a page asks before it is left while its run is still going ("The operation is still
// running. Do you want to stop it?"). While the question is on screen every navigation away is refused
// and remembered, so the page stays put until the person answers; after a Yes, once the page has
// stopped its run, the remembered navigations are made again in the order they came, so a file opened
// from the file manager meanwhile still reaches its page with the main page under it. Whether to ask
// at all, and stopping the run, are the page's own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"

namespace tarvolin::workflow {

class LeavePageQuestion {
 public:
  /// Refuses the navigation of `e` and remembers it; true when the question is not on screen yet, so
  /// the page asks it now. UI thread.
  bool Refuse(NavigationProviderCancellableEventArgs& e);
  /// Shows the question (`message`, else the one about the running operation); completes with true on
  /// Yes (a dismissed box is No), once the navigation that asked is over. Resumes on the UI thread.
  platform::async::Task<bool> AskAsync(std::shared_ptr<IMessageBoxProvider> boxes, std::string message = {});
  /// After the answer: on Yes the remembered navigations are made again through `navigation`, in
  /// their order; either way they are forgotten and the question is off screen. UI thread.
  void Answered(bool yes, IApplicationNavigationProvider& navigation);

 private:
  struct Refused {
    NavigationMode Mode = NavigationMode::New;
    std::optional<NavigationSource> Source;
    std::shared_ptr<NavigationParameters> Parameter;
  };
  std::vector<Refused> refused_;
};

}  // namespace tarvolin::workflow
