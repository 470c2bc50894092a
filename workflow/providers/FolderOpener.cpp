/*
 * Awaits the launcher and folds its two ways of failing, a false result and an exception, into one
 * false that also triggers the toast.
 */
#include "workflow/providers/FolderOpener.h"

#include "platform/system/Launcher.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/viewmodels/TextFormat.h"

namespace tarvolin::workflow {

platform::async::Task<bool> OpenFolderOrSayAsync(std::string path, std::shared_ptr<IToastProvider> toasts) {
  bool opened = false;
  try {
    auto launch = platform::system::Launcher::LaunchFolderAsync(path);
    opened = co_await launch;
  } catch (const std::exception&) {
    opened = false;  // an opener that could not be started opened nothing
  }
  // Without a toast provider, the returned value is the only sign of failure.
  if (!opened && toasts) toasts->ShowToast(FormatText(CommonResources::CannotOpenFolderPattern(), {path}));
  co_return opened;
}

}  // namespace tarvolin::workflow
