// IStorageItem: what every file and folder offers, whatever stands behind it. StorageFile and
// StorageFolder are the items of the disk; other code may present something else as an item (a
// wrapper over a folder the application may only add to). Operations ending in Async do their disk
// work on the thread pool and complete there.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/storage/BasicProperties.h"
#include "platform/storage/StorageOptions.h"

namespace tarvolin::platform::storage {

class IStorageItem {
 public:
  virtual ~IStorageItem() = default;

  virtual std::string Name() const = 0;
  /// The item's absolute path ("" for an item without one).
  virtual std::string Path() const = 0;
  virtual bool IsOfType(StorageItemTypes type) const = 0;

  /// Renames the item in its folder; the item then carries the new name and path.
  virtual async::Task<> RenameAsync(std::string desiredName,
                                    NameCollisionOption option = NameCollisionOption::FailIfExists) = 0;
  /// Deletes the item (a folder with everything in it).
  virtual async::Task<> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) = 0;
  virtual async::Task<BasicProperties> GetBasicPropertiesAsync() = 0;
};

}  // namespace tarvolin::platform::storage
