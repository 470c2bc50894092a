// The application's area of the user's download directory, presented as a storage folder: the
// application may only create new items there, so the wrapper forwards the creation members and
// nothing else (the getters find nothing, deleting and renaming do nothing). Its name and path are
// shared by every wrapper and set by InitializPathAndName: the name is the download directory's name
// and the package's display name ("Downloads/Tarvolin"), the path the application's folder there,
// ending in a separator.
#pragma once

#include <memory>
#include <string>

#include "platform/storage/IStorageFolder.h"

namespace tarvolin::workflow {

class DownloadsFolderWrapper final : public platform::storage::IStorageFolder {
 public:
  /// Finds the application's folder by creating (and deleting) a file named "tempFile" in it. The
  /// failures of the file system reach the caller. Completes on the thread pool.
  static platform::async::Task<> InitializPathAndName();
  /// True when `folder` is the download area rather than a folder of the person's own choosing.
  static bool IsWrapper(const std::shared_ptr<platform::storage::IStorageFolder>& folder) {
    return std::dynamic_pointer_cast<DownloadsFolderWrapper>(folder) != nullptr;
  }

  std::string Name() const override;
  std::string Path() const override;
  bool IsOfType(platform::storage::StorageItemTypes) const override { return false; }

  platform::async::Task<std::shared_ptr<platform::storage::StorageFile>> CreateFileAsync(std::string desiredName);
  platform::async::Task<std::shared_ptr<platform::storage::StorageFolder>> CreateFolderAsync(std::string desiredName);
  /// FailIfExists goes through; every other option generates a unique name.
  platform::async::Task<std::shared_ptr<platform::storage::StorageFile>> CreateFileAsync(
      std::string desiredName, platform::storage::CreationCollisionOption option) override;
  platform::async::Task<std::shared_ptr<platform::storage::StorageFolder>> CreateFolderAsync(
      std::string desiredName, platform::storage::CreationCollisionOption option) override;

  platform::async::Task<> RenameAsync(std::string desiredName, platform::storage::NameCollisionOption option) override;
  platform::async::Task<> DeleteAsync(platform::storage::StorageDeleteOption option) override;
  platform::async::Task<platform::storage::BasicProperties> GetBasicPropertiesAsync() override;
  platform::async::Task<std::shared_ptr<platform::storage::StorageFile>> GetFileAsync(std::string name) override;
  platform::async::Task<std::shared_ptr<platform::storage::StorageFolder>> GetFolderAsync(std::string name) override;
  platform::async::Task<std::shared_ptr<platform::storage::IStorageItem>> GetItemAsync(std::string name) override;
  platform::async::Task<std::shared_ptr<platform::storage::IStorageItem>> TryGetItemAsync(std::string name) override;
  platform::async::Task<std::vector<std::shared_ptr<platform::storage::StorageFile>>> GetFilesAsync() override;
  platform::async::Task<std::vector<std::shared_ptr<platform::storage::StorageFolder>>> GetFoldersAsync() override;
  platform::async::Task<std::vector<std::shared_ptr<platform::storage::IStorageItem>>> GetItemsAsync() override;
};

}  // namespace tarvolin::workflow
