// RootStorage: one of the application's three storage roots with the path prefix that selects it:
// Local ("ms-appdata:///Local/"), Package ("ms-appx:///", read-only) and Roaming
// ("ms-appdata:///Roaming/"). The root's folder is looked up at each use, so it follows the data root
// in force (tests give each test its own).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/files/StorageType.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::foundation::files {

class RootStorage {
 public:
  static constexpr const char* LocalFolderPrefix = "ms-appdata:///Local/";
  static constexpr const char* PackageFolderPrefix = "ms-appx:///";
  static constexpr const char* RoamingFolderPrefix = "ms-appdata:///Roaming/";

  /// A value outside 0-2 leaves the prefix empty and the root without a folder.
  explicit RootStorage(StorageType type);

  StorageType Type() const noexcept { return storageType_; }
  const std::string& FolderPath() const noexcept { return folderPath_; }
  /// The platform folder of this root now; null for an unknown type.
  std::shared_ptr<platform::storage::StorageFolder> RootFolder() const;

  static const RootStorage& LocalStorage();
  static const RootStorage& PackageStorage();
  static const RootStorage& RoamingStorage();
  /// Local, Package, Roaming, in that order.
  static const std::vector<const RootStorage*>& AvailableStorages();

  /// The root of `type`; null for a value outside 0-2.
  static const RootStorage* GetStorage(StorageType type);
  /// The first root whose prefix starts `path` (ignoring case); null when none does.
  static const RootStorage* DetermineStorageByFileName(const std::string& path);
  /// `path` without as many leading characters as this root's prefix has.
  std::string DetermineRelativePath(const std::string& path) const;

 private:
  StorageType storageType_;
  std::string folderPath_;
};

}  // namespace tarvolin::foundation::files
