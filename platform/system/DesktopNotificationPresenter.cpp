/*
 * Shows toasts by running notify-send and turns a click into a call to the toast's Activate.
 * CreateIfAvailable looks for a session bus and the program, and learns from the help text whether
 * actions are supported. NotifyAsync builds the arguments, and Notify waits for the program and
 * reads the chosen action from its output.
 */
#include "platform/system/DesktopNotificationPresenter.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/system/ProcessRunner.h"

namespace tarvolin::platform::system {

namespace {

// Sent in the --action option and compared with the program's output, so both places must use the
// same name.
constexpr const char* OpenAction = "default";

bool HasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // Without an address variable, a "bus" entry in the runtime folder is enough. The error_code
  // overload makes a failed lookup count as absent instead of throwing.
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

// Holds its own reference to the toast, which must live until the program ends, possibly long
// after Show has returned.
async::Task<int> Notify(std::vector<std::string> arguments, std::shared_ptr<const ToastNotification> toast) {
  auto run = RunProcessForOutputAsync(std::move(arguments));
  auto result = co_await run.ConfigureAwait(false);
  // The program prints the name of the action the user chose; nothing when the notification expired.
  auto output = result.Output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output == OpenAction) toast->Activate();
  co_return result.ExitCode;
}

}  // namespace

DesktopNotificationPresenter::DesktopNotificationPresenter(std::string program, std::string applicationName,
                                                           bool reportsClicks)
    : program_(std::move(program)), applicationName_(std::move(applicationName)), reportsClicks_(reportsClicks) {}

std::shared_ptr<DesktopNotificationPresenter> DesktopNotificationPresenter::CreateIfAvailable(
    std::string applicationName) {
  if (!HasSessionBus()) return nullptr;
  auto program = FindProgram("notify-send");
  if (program.empty()) return nullptr;
  bool reportsClicks = false;
  try {
    // Blocks until the program has printed its help, so the answer is found once and kept. If this
    // fails, reportsClicks stays false and toasts are shown without an action.
    auto help = RunProcessForOutputAsync({program, "--help"}).Get();
    reportsClicks = help.ExitCode == 0 && help.Output.find("--action") != std::string::npos;
  } catch (...) {
  }
  return std::make_shared<DesktopNotificationPresenter>(std::move(program), std::move(applicationName), reportsClicks);
}

void DesktopNotificationPresenter::Show(const std::shared_ptr<const ToastNotification>& toast) {
  if (!toast) return;
  try {
    (void)NotifyAsync(toast);
  } catch (...) {
    // A desktop that cannot show the notification loses nothing: the terminal shows it too.
  }
}

async::Task<int> DesktopNotificationPresenter::NotifyAsync(std::shared_ptr<const ToastNotification> toast) const {
  std::vector<std::string> arguments{program_};
  if (!applicationName_.empty()) arguments.push_back("--app-name=" + applicationName_);
  // Gives "--action=default=Open": the name to report, then the label the user sees. A toast
  // without a launch text gets no action.
  if (reportsClicks_ && !toast->Launch().empty()) arguments.push_back(std::string("--action=") + OpenAction + "=Open");
  // "--" ends the options, so a toast text that starts with '-' is shown, not read as an option.
  arguments.push_back("--");
  arguments.push_back(toast->Text(0));
  // The first text is the summary and the second the body, which is left out when empty.
  if (toast->TextCount() > 1 && !toast->Text(1).empty()) arguments.push_back(toast->Text(1));
  return Notify(std::move(arguments), std::move(toast));
}

}  // namespace tarvolin::platform::system
