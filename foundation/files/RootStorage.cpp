/*
 * Maps path prefixes to the application's storage roots and strips them off again. The root
 * objects are created once, on first use, and the lookups by type and by path both walk the list
 * from AvailableStorages. A path is normally matched with DetermineStorageByFileName first and
 * then cut by the root that returned.
 */
#include "foundation/files/RootStorage.h"

#include <cctype>

#include "platform/storage/ApplicationData.h"

namespace tarvolin::foundation::files {

namespace storage = platform::storage;

RootStorage::RootStorage(StorageType type) : storageType_(type) {
  switch (type) {
    case StorageType::Local:
      folderPath_ = LocalFolderPrefix;
      break;
    case StorageType::Package:
      folderPath_ = PackageFolderPrefix;
      break;
    case StorageType::Roaming:
      folderPath_ = RoamingFolderPrefix;
      break;
  }
}

std::shared_ptr<storage::StorageFolder> RootStorage::RootFolder() const {
  switch (storageType_) {
    case StorageType::Local:
      return storage::ApplicationData::Current()->LocalFolder();
    case StorageType::Package:
      return storage::StorageFolder::InstalledLocation();
    case StorageType::Roaming:
      return storage::ApplicationData::Current()->RoamingFolder();
  }
  return nullptr;
}

// The roots are never destroyed: file work still running on the pool while the process exits (a
// save the application did not wait for) resolves its paths through them.

const RootStorage& RootStorage::LocalStorage() {
  static const auto* root = new RootStorage(StorageType::Local);
  return *root;
}

const RootStorage& RootStorage::PackageStorage() {
  static const auto* root = new RootStorage(StorageType::Package);
  return *root;
}

const RootStorage& RootStorage::RoamingStorage() {
  static const auto* root = new RootStorage(StorageType::Roaming);
  return *root;
}

const std::vector<const RootStorage*>& RootStorage::AvailableStorages() {
  static const auto* roots =
      new std::vector<const RootStorage*>{&LocalStorage(), &PackageStorage(), &RoamingStorage()};
  return *roots;
}

const RootStorage* RootStorage::GetStorage(StorageType type) {
  for (const auto* root : AvailableStorages())
    if (root->Type() == type) return root;
  return nullptr;
}

const RootStorage* RootStorage::DetermineStorageByFileName(const std::string& path) {
  for (const auto* root : AvailableStorages()) {
    const auto& prefix = root->FolderPath();
    if (path.size() < prefix.size()) continue;
    bool match = true;
    for (std::size_t i = 0; match && i < prefix.size(); ++i)
      match = std::tolower(static_cast<unsigned char>(path[i])) ==
              std::tolower(static_cast<unsigned char>(prefix[i]));
    if (match) return root;
  }
  return nullptr;
}

std::string RootStorage::DetermineRelativePath(const std::string& path) const {
  return path.size() <= folderPath_.size() ? std::string() : path.substr(folderPath_.size());
}

}  // namespace tarvolin::foundation::files
