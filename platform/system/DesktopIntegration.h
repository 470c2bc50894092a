// Connects the application to the desktop session it runs in, where there is one: desktop
// notifications for toasts, the desktop's clipboard, and xdg-open for folders and addresses. The
// application's start-up calls it once; tests never do, so nothing leaves a test.
#pragma once

#include <string>

namespace tarvolin::platform::system {

/// Registers what the session offers and leaves the rest as it is; safe to call more than once.
void InstallDesktopIntegration(const std::string& applicationName);

}  // namespace tarvolin::platform::system
