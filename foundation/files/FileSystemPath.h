// FileSystemPath: a path as the file system provider reads it: an optional root prefix (see
// RootStorage; none means the local root), then names separated by '/' or '\'. Empty pieces vanish,
// so doubled, leading and trailing separators do not matter. The formatted path joins the pieces with
// '\'; together with the root's name it is the key of the item's lock. Immutable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/files/StorageType.h"

namespace tarvolin::foundation::files {

class FileSystemPath {
 public:
  static constexpr char FilePathSeparators[] = {'/', '\\'};

  /// Parses `path`; ArgumentException ("path") when no name is left.
  explicit FileSystemPath(const std::string& path);
  /// The path of the item `name` inside the folder `parent`.
  FileSystemPath(const FileSystemPath& parent, const std::string& name);

  StorageType GetStorageType() const noexcept { return storageType_; }
  const std::string& FormattedPath() const noexcept { return formattedPath_; }
  const std::vector<std::string>& FolderTree() const noexcept { return folderTree_; }
  const std::string& ItemName() const noexcept { return itemName_; }

  /// The path of the folder `folderName` on this path, found as the first occurrence of the name in
  /// the formatted path, as a local path; null when the name does not occur.
  std::unique_ptr<FileSystemPath> GetItemFileSystemPath(const std::string& folderName) const;

  /// The key of this item's lock: the root's name followed by the formatted path.
  std::string LockKey() const { return ToString(storageType_) + formattedPath_; }
  /// The lock key of the first `depth` folders of this path (a folder on the way to the item).
  std::string FolderLockKey(std::size_t depth) const;
  /// The folders and the item, from the root down.
  std::vector<std::string> Components() const;

 private:
  std::string FormatPath(const std::string& path);

  StorageType storageType_ = StorageType::Local;
  std::string formattedPath_;
  std::vector<std::string> folderTree_;
  std::string itemName_;
};

}  // namespace tarvolin::foundation::files
