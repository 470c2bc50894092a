// The small option sets that storage operations take: what to do when a created or copied item's
// name is taken, how a file is opened, how an item is deleted and what kind an item is.
#pragma once

#include <cstdint>

namespace tarvolin::platform::storage {

/// What CreateFileAsync / CreateFolderAsync do when the name is taken.
enum class CreationCollisionOption : std::int32_t {
  GenerateUniqueName = 0,  // "name (2).ext", "name (3).ext", ...
  ReplaceExisting = 1,     // an existing file is replaced by an empty one; a folder by an empty folder
  FailIfExists = 2,        // AlreadyExists error
  OpenIfExists = 3,        // the existing item is returned unchanged
};

/// What copies and renames do when the target name is taken.
enum class NameCollisionOption : std::int32_t {
  GenerateUniqueName = 0,
  ReplaceExisting = 1,
  FailIfExists = 2,
};

enum class FileAccessMode : std::int32_t { Read = 0, ReadWrite = 1 };

/// Both options delete for good: there is no recycle bin behind the application's storage.
enum class StorageDeleteOption : std::int32_t { Default = 0, PermanentDelete = 1 };

enum class StorageItemTypes : std::uint32_t { None = 0, File = 1, Folder = 2 };

}  // namespace tarvolin::platform::storage
