#include "platform/system/DesktopNotificationPresenter.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/system/detail/ProcessRunner.h"

namespace tarvolin::platform::system {

namespace {

bool HasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

DesktopNotificationPresenter::DesktopNotificationPresenter(std::string program, std::string applicationName)
    : program_(std::move(program)), applicationName_(std::move(applicationName)) {}

std::shared_ptr<DesktopNotificationPresenter> DesktopNotificationPresenter::CreateIfAvailable(
    std::string applicationName) {
  if (!HasSessionBus()) return nullptr;
  auto program = detail::FindProgram("notify-send");
  if (program.empty()) return nullptr;
  return std::make_shared<DesktopNotificationPresenter>(std::move(program), std::move(applicationName));
}

void DesktopNotificationPresenter::Show(const std::shared_ptr<const ToastNotification>& toast) {
  if (!toast) return;
  try {
    (void)NotifyAsync(*toast);
  } catch (...) {
    // A desktop that cannot show the notification loses nothing: the terminal shows it too.
  }
}

async::Task<int> DesktopNotificationPresenter::NotifyAsync(const ToastNotification& toast) const {
  std::vector<std::string> arguments{program_};
  if (!applicationName_.empty()) arguments.push_back("--app-name=" + applicationName_);
  // "--" ends the options, so a toast text that starts with '-' is shown, not read as an option.
  arguments.push_back("--");
  arguments.push_back(toast.Text(0));
  if (toast.TextCount() > 1 && !toast.Text(1).empty()) arguments.push_back(toast.Text(1));
  return detail::RunProcessAsync(std::move(arguments));
}

}  // namespace tarvolin::platform::system
