// Opens folders in the file manager and addresses in their programs, through the launcher the
// application's start-up installs (xdg-open where present). Input is checked here, where it leaves
// the application: a folder must exist, an address must carry a scheme. Without an installed launcher,
// or for refused input, the launch reports false and nothing is started. A store link opens the store's
// web page named by the "StoreWebAddress" setting, and is not launched without it (see StoreLinks).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/system/ILauncher.h"

namespace tarvolin::platform::system {

class Launcher {
 public:
  /// Completes with whether the folder was opened; a missing or non-folder path gives false.
  static async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder);
  /// Completes with whether the address was opened; an address without a valid scheme, or with
  /// control characters, gives false.
  static async::Task<bool> LaunchUriAsync(const std::string& uri);

  /// True when `uri` starts with a scheme (a letter, then letters, digits, '+', '-' or '.', then ':')
  /// and holds no blank or control character.
  static bool IsLaunchableUri(const std::string& uri);

  /// Installs the launcher used from now on (null: launches report false). Safe from any thread.
  static void SetLauncher(std::shared_ptr<ILauncher> launcher);
  static std::shared_ptr<ILauncher> Current();
};

}  // namespace tarvolin::platform::system
