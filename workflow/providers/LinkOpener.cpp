/*
 * Launches an address and turns a false result or an exception into a toast with the caller's
 * text; SayNotOpened gives the same toast to callers that never reach the launcher.
 */
#include "workflow/providers/LinkOpener.h"

#include "platform/system/Launcher.h"
#include "platform/system/StoreLinks.h"
#include "workflow/providers/ToastProvider.h"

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

void SayNotOpened(const std::string& unopened) { SayInToast(unopened); }

std::string StoreNotOpenedText() {
  // The store base is queried at each call, so the text fits the moment it is built.
  return platform::system::StoreLinks::WebBaseFromSettings().empty()
             ? "The store can't be opened: no store address (\"StoreWebAddress\") is set."
             : "The store's page could not be opened.";
}

}  // namespace tarvolin::workflow
