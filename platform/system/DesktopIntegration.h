// Connects the application to the desktop session it runs in, where there is one: desktop
// notifications for toasts, the desktop's clipboard, and xdg-open for folders and addresses. The
// application's start-up calls it once; tests never do, so nothing leaves a test.
#pragma once

#include <memory>
#include <string>

#include "platform/system/IClipboard.h"
#include "platform/system/IToastPresenter.h"

namespace tarvolin::platform::system {

/// Registers what the session offers and leaves the rest as it is; safe to call more than once.
void InstallDesktopIntegration(const std::string& applicationName);

/// The desktop window brings the session's notifications and clipboard itself (as the application's
/// own notifications, and through the display): they take the place of the session programs, whether
/// InstallDesktopIntegration ran before this or runs after it. Either may be null (left as it is).
void UseWindowIntegration(std::shared_ptr<IToastPresenter> notifications,
                          std::shared_ptr<IClipboard> clipboard);

}  // namespace tarvolin::platform::system
