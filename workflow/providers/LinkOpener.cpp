#include "workflow/providers/LinkOpener.h"

#include "foundation/injection/Factory.h"
#include "platform/system/Launcher.h"
#include "platform/system/StoreLinks.h"
#include "workflow/providers/IToastProvider.h"

namespace tarvolin::workflow {

platform::async::Task<bool> OpenLinkOrSayAsync(std::string uri, std::string unopened) {
  bool opened = false;
  try {
    auto launch = platform::system::Launcher::LaunchUriAsync(uri);
    opened = co_await launch;
  } catch (const std::exception&) {
    opened = false;  // an opener that could not be started opened nothing
  }
  if (!opened) SayNotOpened(unopened);
  co_return opened;
}

void SayNotOpened(const std::string& unopened) {
  auto& factory = foundation::Factory::CommonFactory();
  if (factory.IsBindingExist<IToastProvider>()) factory.GetInstance<IToastProvider>()->ShowToast(unopened);
}

std::string StoreNotOpenedText() {
  return platform::system::StoreLinks::WebBaseFromSettings().empty()
             ? "The store can't be opened: no store address (\"StoreWebAddress\") is set."
             : "The store's page could not be opened.";
}

}  // namespace tarvolin::workflow
