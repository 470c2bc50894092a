// ApplicationData: the application's own storage under its data root (see AppDataPaths): the local,
// roaming and temporary folders, the local settings container and the future-access list. There is
// one object per data root; Current() gives the one of the root in force now. CloseAll() flushes the
// settings of every object and forgets them, so the next Current() reads everything back from disk
// (it runs by itself when the process exits normally; tests use it to stand for a restart).
// The publisher cache folders are shared with the other applications of the same publisher; only the
// folders the package declares can be had.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/ApplicationDataContainer.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/StorageItemAccessList.h"

namespace tarvolin::platform::storage {

class ApplicationData {
 public:
  /// The storage of the current data root, created (with its folders) on first use.
  static std::shared_ptr<ApplicationData> Current();
  /// Flushes and forgets every ApplicationData; objects still held elsewhere stay usable.
  static void CloseAll();

  /// Creates the folders below `root` and loads the settings and the access list.
  explicit ApplicationData(std::filesystem::path root);

  std::shared_ptr<StorageFolder> LocalFolder() const;
  std::shared_ptr<StorageFolder> RoamingFolder() const;
  std::shared_ptr<StorageFolder> TemporaryFolder() const;
  std::shared_ptr<ApplicationDataContainer> LocalSettings() const { return localSettings_; }
  std::shared_ptr<StorageItemAccessList> FutureAccessList() const { return futureAccessList_; }
  /// The publisher cache folders this package declares.
  static const std::vector<std::string>& DeclaredPublisherCacheFolders();
  /// The publisher cache folder `folderName` (see AppDataPaths::PublisherCacheFolder), created when
  /// missing. ArgumentException for a folder the package doesn't declare; the creation's failure
  /// otherwise.
  std::shared_ptr<StorageFolder> GetPublisherCacheFolder(const std::string& folderName) const;
  const std::filesystem::path& RootPath() const noexcept { return root_; }

  /// Writes pending settings now; raises a write failure.
  void Flush();

 private:
  std::filesystem::path root_;
  std::shared_ptr<ApplicationDataContainer> localSettings_;
  std::shared_ptr<StorageItemAccessList> futureAccessList_;
};

}  // namespace tarvolin::platform::storage
