/*
 * Composes the about line from the running package and wires three commands to their actions.
 * Registering the bindings by name comes first and happens once per process; each object then
 * fills its own text and commands. Rating is sent as a message, while the store and e-mail
 * commands ask the factory for a support provider each time they run.
 */
#include "workflow/viewmodels/AboutControlViewModel.h"

#include "foundation/injection/Factory.h"
#include "platform/appmodel/Package.h"
#include "workflow/providers/ISupportProvider.h"
#include "workflow/viewmodels/RateMessage.h"

namespace tarvolin::workflow {

namespace {
// Checks for a binding first and returns null without one, which the callers test before use.
std::shared_ptr<ISupportProvider> Support() {
  auto& factory = foundation::Factory::CommonFactory();
  return factory.IsBindingExist<ISupportProvider>() ? factory.GetInstance<ISupportProvider>() : nullptr;
}
}  // namespace

AboutControlViewModel::AboutControlViewModel() {
  // The local static runs the lambda for the first object built; the accessors take the object as
  // a parameter, so they serve later ones too.
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    using Command = std::shared_ptr<platform::ICommand>;
    using M = AboutControlViewModel;
    RegisterBindings<M>();
    PropertyAccessors::Register<M, std::string>(
        "DevInfo", [](M& m) { return m.DevInfo(); }, [](M& m, std::string v) { m.SetDevInfo(std::move(v)); });
    PropertyAccessors::Register<M, Command>("SendEmailCommand", [](M& m) { return m.SendEmailCommand(); });
    PropertyAccessors::Register<M, Command>("NavigateToStore", [](M& m) { return m.NavigateToStore(); });
    PropertyAccessors::Register<M, Command>("RateAppCommand", [](M& m) { return m.RateAppCommand(); });
    return true;
  }();
  (void)registered;
  auto package = platform::appmodel::Package::Current();
  appName_ = package->DisplayName();
  companyName_ = package->PublisherDisplayName();
  const auto& v = package->Id().Version;
  version_ = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build) + "." +
             std::to_string(v.Revision);
  SetDevInfo(appName_ + " by " + companyName_ + " \n v. " + version_);
  // The commands hold a plain this, so they may run only while this object lives, even though the
  // getters share them out.
  sendEmailCommand_ = std::make_shared<RelayCommand>([this] { SendEmail(); });
  navigateToStore_ = std::make_shared<RelayCommand>([this] { NavigateToStoreExecute(); });
  rateAppCommand_ = std::make_shared<RelayCommand>([this] { RateAppExecute(); });
}

void AboutControlViewModel::SetDevInfo(std::string value) {
  devInfo_ = std::move(value);
  RaisePropertyChanged("DevInfo");
}

void AboutControlViewModel::RateAppExecute() { MessengerInstance().Send(RateMessage(true)); }

void AboutControlViewModel::NavigateToStoreExecute() {
  if (auto support = Support()) support->SeeMoreApps();
}

void AboutControlViewModel::SendEmail() {
  if (auto support = Support()) support->SendFeedbackEmail();
}

}  // namespace tarvolin::workflow
