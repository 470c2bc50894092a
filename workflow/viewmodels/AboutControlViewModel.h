// Behind the about panel: the line naming the application, its publisher and version, and the rate,
// more-apps and e-mail commands. Rating goes through the messenger to the rating panel; the other two
// go to the support links of the online services (nothing happens while none are bound).
#pragma once

#include <memory>
#include <string>

#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class AboutControlViewModel : public ViewModel {
 public:
  /// Reads the running package's display name, publisher and version.
  AboutControlViewModel();

  const std::string& DevInfo() const { return devInfo_; }
  /// Announces "DevInfo" on every write.
  void SetDevInfo(std::string value);

  std::shared_ptr<platform::ICommand> SendEmailCommand() const { return sendEmailCommand_; }
  std::shared_ptr<platform::ICommand> NavigateToStore() const { return navigateToStore_; }
  std::shared_ptr<platform::ICommand> RateAppCommand() const { return rateAppCommand_; }

  void RateAppExecute();
  void NavigateToStoreExecute();
  void SendEmail();

 private:
  std::string appName_;
  std::string devInfo_;
  std::string companyName_;
  std::string version_;
  std::shared_ptr<platform::ICommand> sendEmailCommand_;
  std::shared_ptr<platform::ICommand> navigateToStore_;
  std::shared_ptr<platform::ICommand> rateAppCommand_;
};

}  // namespace tarvolin::workflow
