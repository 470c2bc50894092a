/*
 * Checks a folder or address, then passes it to the one process-wide launcher. Each launch takes
 * its own shared_ptr under the mutex and calls through it after the lock is released, so
 * SetLauncher can swap the launcher meanwhile without destroying the one in use.
 */
#include "platform/system/Launcher.h"

#include <cctype>
#include <mutex>

#include "platform/system/StoreLinks.h"

namespace tarvolin::platform::system {

namespace {

// The mutex and the pointer are function statics, created at first use, so other static
// initializers can already install a launcher.
std::mutex& LauncherMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ILauncher>& Installed() {
  static std::shared_ptr<ILauncher> launcher;
  return launcher;
}

async::Task<bool> Refused() { co_return false; }

}  // namespace

// For "mailto:a@b" the colon is at 6, so characters 1 to 5 are checked as scheme; ":x" and
// "folder/file" are refused.
bool Launcher::IsLaunchableUri(const std::string& uri) {
  auto colon = uri.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(uri[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Scans the whole text, not just the scheme. Bytes from 0x80 up pass, so UTF-8 text is accepted.
  for (unsigned char c : uri)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

async::Task<bool> Launcher::LaunchFolderAsync(const std::filesystem::path& folder) {
  auto launcher = Current();
  std::error_code error;
  // With the error_code overload, a path that can't be examined counts as no folder instead of
  // throwing.
  if (!launcher || folder.empty() || !std::filesystem::is_directory(folder, error)) return Refused();
  // An absolute path never begins with '-', so the opener cannot read it as an option.
  return launcher->LaunchFolderAsync(std::filesystem::absolute(folder, error));
}

async::Task<bool> Launcher::LaunchUriAsync(const std::string& uri) {
  auto launcher = Current();
  if (!launcher || !IsLaunchableUri(uri)) return Refused();
  if (StoreLinks::IsStoreLink(uri)) {
    auto web = StoreLinks::ToWebAddress(uri);
    if (!web) return Refused();
    return launcher->LaunchUriAsync(*web);
  }
  return launcher->LaunchUriAsync(uri);
}

void Launcher::SetLauncher(std::shared_ptr<ILauncher> launcher) {
  std::lock_guard lock(LauncherMutex());
  Installed() = std::move(launcher);
}

std::shared_ptr<ILauncher> Launcher::Current() {
  std::lock_guard lock(LauncherMutex());
  return Installed();
}

}  // namespace tarvolin::platform::system
