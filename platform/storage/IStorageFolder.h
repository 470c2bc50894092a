// IStorageFolder: a folder's operations on the items directly inside it. Names are single path
// components: "", ".", ".." and names holding '/' are refused with an ArgumentException. Listings
// come sorted by name. A missing item is a FileNotFoundException; a taken name under FailIfExists an
// IOException with the AlreadyExists code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/IStorageItem.h"

namespace tarvolin::platform::storage {

class StorageFile;
class StorageFolder;

class IStorageFolder : public IStorageItem {
 public:
  virtual async::Task<std::shared_ptr<StorageFile>> CreateFileAsync(
      std::string desiredName, CreationCollisionOption option = CreationCollisionOption::FailIfExists) = 0;
  virtual async::Task<std::shared_ptr<StorageFolder>> CreateFolderAsync(
      std::string desiredName, CreationCollisionOption option = CreationCollisionOption::FailIfExists) = 0;

  virtual async::Task<std::shared_ptr<StorageFile>> GetFileAsync(std::string name) = 0;
  virtual async::Task<std::shared_ptr<StorageFolder>> GetFolderAsync(std::string name) = 0;
  virtual async::Task<std::shared_ptr<IStorageItem>> GetItemAsync(std::string name) = 0;
  /// The item, or null when there is none of that name.
  virtual async::Task<std::shared_ptr<IStorageItem>> TryGetItemAsync(std::string name) = 0;

  virtual async::Task<std::vector<std::shared_ptr<StorageFile>>> GetFilesAsync() = 0;
  virtual async::Task<std::vector<std::shared_ptr<StorageFolder>>> GetFoldersAsync() = 0;
  virtual async::Task<std::vector<std::shared_ptr<IStorageItem>>> GetItemsAsync() = 0;
};

}  // namespace tarvolin::platform::storage
