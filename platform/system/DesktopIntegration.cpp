#include "platform/system/DesktopIntegration.h"

#include <mutex>

#include "platform/system/Clipboard.h"
#include "platform/system/DesktopClipboard.h"
#include "platform/system/DesktopNotificationPresenter.h"
#include "platform/system/Launcher.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/system/XdgLauncher.h"

namespace tarvolin::platform::system {

void InstallDesktopIntegration(const std::string& applicationName) {
  static std::once_flag once;
  std::call_once(once, [&applicationName] {
    if (auto presenter = DesktopNotificationPresenter::CreateIfAvailable(applicationName))
      ToastNotificationManager::AddPresenter(presenter);
    if (auto clipboard = DesktopClipboard::CreateIfAvailable()) Clipboard::AddClipboard(clipboard);
    if (!Launcher::Current())
      if (auto launcher = XdgLauncher::CreateIfAvailable()) Launcher::SetLauncher(launcher);
  });
}

}  // namespace tarvolin::platform::system
