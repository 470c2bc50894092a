// StorageFolder: a folder on disk, with the same rules as StorageFile (confined to its root when it
// is the application's own, read-only in the installed location, work on the thread pool). Temporary
// files of unfinished atomic writes are hidden from its listings.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage/IStorageFolder.h"
#include "platform/storage/detail/ItemPlace.h"

namespace tarvolin::platform::storage {

class StorageStreamTransaction;

class StorageFolder final : public IStorageFolder, public std::enable_shared_from_this<StorageFolder> {
 public:
  /// Use the static factory, ApplicationData or a folder's operations.
  explicit StorageFolder(detail::ItemPlace place);

  /// The existing folder at an absolute path.
  static async::Task<std::shared_ptr<StorageFolder>> GetFolderFromPathAsync(std::string path);
  /// The application's installed location (read-only).
  static std::shared_ptr<StorageFolder> InstalledLocation();

  std::string Name() const override;
  std::string Path() const override;
  bool IsOfType(StorageItemTypes type) const override { return type == StorageItemTypes::Folder; }
  bool IsReadOnly() const;

  async::Task<> RenameAsync(std::string desiredName,
                            NameCollisionOption option = NameCollisionOption::FailIfExists) override;
  async::Task<> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) override;
  async::Task<BasicProperties> GetBasicPropertiesAsync() override;

  async::Task<std::shared_ptr<StorageFile>> CreateFileAsync(
      std::string desiredName,
      CreationCollisionOption option = CreationCollisionOption::FailIfExists) override;
  async::Task<std::shared_ptr<StorageFolder>> CreateFolderAsync(
      std::string desiredName,
      CreationCollisionOption option = CreationCollisionOption::FailIfExists) override;
  async::Task<std::shared_ptr<StorageFile>> GetFileAsync(std::string name) override;
  async::Task<std::shared_ptr<StorageFolder>> GetFolderAsync(std::string name) override;
  async::Task<std::shared_ptr<IStorageItem>> GetItemAsync(std::string name) override;
  async::Task<std::shared_ptr<IStorageItem>> TryGetItemAsync(std::string name) override;
  async::Task<std::vector<std::shared_ptr<StorageFile>>> GetFilesAsync() override;
  async::Task<std::vector<std::shared_ptr<StorageFolder>>> GetFoldersAsync() override;
  async::Task<std::vector<std::shared_ptr<IStorageItem>>> GetItemsAsync() override;

  /// A transaction whose commit puts the written content into this folder as `name`, replacing any file
  /// of that name atomically; until then nothing of that name is created or changed.
  async::Task<std::shared_ptr<StorageStreamTransaction>> CreateFileTransactionAsync(std::string name);

  /// The place, for the storage layer's own use.
  detail::ItemPlace Place() const;

 private:
  mutable std::mutex mutex_;
  detail::ItemPlace place_;
};

}  // namespace tarvolin::platform::storage
