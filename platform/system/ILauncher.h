// What opens folders and addresses outside the application: the desktop's opener (xdg-open) on a
// desktop, a recording stand-in in tests. The Launcher facade checks its input and forwards here.
#pragma once

#include <filesystem>
#include <string>

#include "platform/async/Task.h"

namespace tarvolin::platform::system {

class ILauncher {
 public:
  virtual ~ILauncher() = default;
  /// Opens `folder` (an existing folder, absolute) in the file manager; completes with whether the
  /// launch succeeded, on whatever thread learns it.
  virtual async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) = 0;
  /// Opens `uri` (with a scheme) in the program the desktop has for it; completes with success.
  virtual async::Task<bool> LaunchUriAsync(const std::string& uri) = 0;
};

}  // namespace tarvolin::platform::system
