/*
 * Registers the session's notifications, clipboard and launcher with the application, or puts the
 * window's own in place of the first two. Both functions work on one locked state, whose window
 * flags and remembered pointers let them run in either order.
 */
#include "platform/system/DesktopIntegration.h"

#include <mutex>

#include "platform/system/Clipboard.h"
#include "platform/system/DesktopClipboard.h"
#include "platform/system/DesktopNotificationPresenter.h"
#include "platform/system/Launcher.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/system/XdgLauncher.h"

namespace tarvolin::platform::system {

namespace {

struct Integration {
  std::mutex mutex;
  bool installed = false;
  std::shared_ptr<IToastPresenter> notifications;  // what the session offers, or the window's
  std::shared_ptr<IClipboard> clipboard;
  bool windowNotifications = false;
  bool windowClipboard = false;
};

Integration& SharedIntegration() {
  // Never destroyed, so a call during exit still finds a valid mutex and state.
  static auto* state = new Integration;
  return *state;
}

}  // namespace

void InstallDesktopIntegration(const std::string& applicationName) {
  auto& state = SharedIntegration();
  std::lock_guard lock(state.mutex);
  if (state.installed) return;
  // Set before the search, so later calls do not search again even when the session offered
  // nothing.
  state.installed = true;
  // Once the window has brought its own presenter, adding the session's too would show each toast
  // twice on the desktop.
  if (!state.windowNotifications)
    if ((state.notifications = DesktopNotificationPresenter::CreateIfAvailable(applicationName)))
      ToastNotificationManager::AddPresenter(state.notifications);
  if (!state.windowClipboard)
    if ((state.clipboard = DesktopClipboard::CreateIfAvailable())) Clipboard::AddClipboard(state.clipboard);
  // A launcher that is already set is kept.
  if (!Launcher::Current())
    if (auto launcher = XdgLauncher::CreateIfAvailable()) Launcher::SetLauncher(launcher);
}

void UseWindowIntegration(std::shared_ptr<IToastPresenter> notifications,
                          std::shared_ptr<IClipboard> clipboard) {
  auto& state = SharedIntegration();
  std::lock_guard lock(state.mutex);
  if (notifications) {
    // Takes out whichever presenter was registered here before, from the session or an earlier
    // window, so that one remains.
    if (state.notifications) ToastNotificationManager::RemovePresenter(state.notifications);
    state.notifications = std::move(notifications);
    state.windowNotifications = true;
    ToastNotificationManager::AddPresenter(state.notifications);
  }
  if (clipboard) {
    if (state.clipboard) Clipboard::RemoveClipboard(state.clipboard);
    state.clipboard = std::move(clipboard);
    state.windowClipboard = true;
    Clipboard::AddClipboard(state.clipboard);
  }
}

}  // namespace tarvolin::platform::system
