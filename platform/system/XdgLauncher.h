// Opens folders and addresses with the desktop's `xdg-open`. The program is run without a shell and
// is given only an absolute folder path or an address with a scheme, so nothing can reach it as an
// option.
#pragma once

#include <memory>
#include <string>

#include "platform/system/ILauncher.h"

namespace tarvolin::platform::system {

class XdgLauncher final : public ILauncher {
 public:
  explicit XdgLauncher(std::string program);

  /// A launcher when `xdg-open` is on PATH, else null.
  static std::shared_ptr<XdgLauncher> CreateIfAvailable();

  /// Completes on a waiter thread: true when the program exited with 0.
  async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) override;
  async::Task<bool> LaunchUriAsync(const std::string& uri) override;

 private:
  async::Task<bool> Open(std::string target);
  std::string program_;
};

}  // namespace tarvolin::platform::system
