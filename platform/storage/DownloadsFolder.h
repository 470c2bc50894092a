// The user's download directory, where the application may only add new items: each application gets
// its own folder there, named after the package's display name. The directory is the one
// `xdg-user-dir DOWNLOAD` names, or ~/Downloads where that tool is missing or names only the home
// folder; it and the application's folder are created when missing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/storage/StorageOptions.h"

namespace tarvolin::platform::storage {

class StorageFile;
class StorageFolder;

class DownloadsFolder {
 public:
  /// The user's download directory (not created). Runs a helper program: call it off the UI thread.
  static std::filesystem::path UserDownloadsPath();
  /// The application's own folder in it, created with its parents when missing; on the thread pool.
  static async::Task<std::shared_ptr<StorageFolder>> ApplicationFolderAsync();

  /// A new file or folder in the application's folder. Only FailIfExists and GenerateUniqueName mean
  /// something here: every other option generates a unique name. On the thread pool.
  static async::Task<std::shared_ptr<StorageFile>> CreateFileAsync(
      std::string desiredName, CreationCollisionOption option = CreationCollisionOption::FailIfExists);
  static async::Task<std::shared_ptr<StorageFolder>> CreateFolderAsync(
      std::string desiredName, CreationCollisionOption option = CreationCollisionOption::FailIfExists);
};

}  // namespace tarvolin::platform::storage
