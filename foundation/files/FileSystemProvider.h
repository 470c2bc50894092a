// FileSystemProvider: IFileSystemProvider over the platform's storage folders.
//
// Paths: see FileSystemPath. Writes to the installed location are refused ("Can't change read only
// file"); files there open read-only. Missing folders are created on demand where the open mode says
// so. Each file has an AsyncLock, keyed by its root and formatted path (so "Cache/x", "/Cache\x" and
// "ms-appdata:///Local/Cache/x" share one, "cache/x" has another); a stream from OpenFileAsync holds it
// until disposed, and a second open, delete, existence check or copy of the same file waits until then.
// Each folder on the way to an item has a lock as well, taken briefly while that folder is looked up or
// created. Where two file locks are taken they are taken in key order, so two opposite copies cannot
// wait for each other.
//
// Open modes:
//   CreateNew     create the file (error if it exists); folders are not created
//   Create        create or empty the file; folders are created
//   Open          the existing file (not-found error; null when a folder is missing)
//   OpenOrCreate  the file, created if missing; folders are created
//   Truncate      the existing file, emptied
//   Append        the file, created if missing, positioned at its end; folders are created
//   OpenIfExist   the existing file, or null
// Outside the local root files are never created.
#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "foundation/files/FileSystemLocation.h"
#include "foundation/files/FileSystemPath.h"
#include "foundation/files/IFileSystemProvider.h"
#include "foundation/files/RandomAccessSynchronizedStream.h"
#include "foundation/threading/AsyncLock.h"

namespace tarvolin::foundation::files {

class FileSystemProvider final : public IFileSystemProvider {
 public:
  static constexpr std::size_t StreamBufferSize = 4096;

  FileSystemProvider() = default;

  platform::async::Task<std::shared_ptr<platform::storage::StorageFile>> GetFileAsync(
      std::string filePath) override;
  platform::async::Task<std::shared_ptr<SynchronizedStream>> OpenFileAsync(std::string filePath) override;
  platform::async::Task<std::shared_ptr<SynchronizedStream>> OpenFileAsync(std::string filePath,
                                                                           FileMode mode) override;
  platform::async::Task<bool> DeleteFileAsync(std::string filePath) override;
  platform::async::Task<bool> DeleteFolderAsync(std::string folderPath) override;
  platform::async::Task<> CreateDirectoryAsync(std::string directoryPath) override;
  platform::async::Task<> CreateDirectoryAsync(std::string directoryPath, bool errorIfExist) override;
  platform::async::Task<> CopyAsync(std::string fromPath, std::string toPath) override;
  platform::async::Task<> CopyFolderAsync(std::string fromPath, std::string toPath,
                                          bool needReplaceExisted) override;
  platform::async::Task<bool> IsFileExist(std::string filePath) override;
  platform::async::Task<bool> IsDirectoryExist(std::string directoryPath) override;
  platform::async::Task<std::vector<std::shared_ptr<platform::storage::StorageFile>>> FindFilesAsync(
      std::string searchPattern) override;
  platform::async::Task<> ReplaceFileAsync(std::string filePath,
                                           std::function<void(platform::io::Stream&)> write) override;

 private:
  /// Whether an item of `type` stands at `itemPath`, looked up under the item's lock.
  platform::async::Task<bool> IsItemExist(std::string itemPath, platform::storage::StorageItemTypes type);
  std::shared_ptr<AsyncLock> GetLockForFile(const std::string& key);
  std::shared_ptr<AsyncLock> GetLocker(const FileSystemPath& path) { return GetLockForFile(path.LockKey()); }
  /// Takes the locks of two keys in key order (one lock when the keys are equal).
  platform::async::Task<std::vector<std::shared_ptr<AsyncLockReleaser>>> LockBoth(std::string first,
                                                                                  std::string second);
  static void CheckReadonlyAccess(const FileSystemPath& path);
  /// The item at `path`, or null when it or its folder is missing. Takes no lock: callers hold the item's.
  platform::async::Task<std::shared_ptr<platform::storage::IStorageItem>> FindItemAsync(FileSystemPath path);
  platform::async::Task<std::optional<FileSystemLocation>> OpenLocation(FileSystemPath path,
                                                                        bool isNeedCreateFolderIfNotExist);
  platform::async::Task<std::shared_ptr<RandomAccessSynchronizedStream>> OpenFileAsRandomAccessAsync(
      std::string filePath, FileMode mode);
  platform::async::Task<> CopyFolderChilds(FileSystemLocation fromFolder, FileSystemLocation toFolder,
                                           platform::storage::CreationCollisionOption copyCollision);
  platform::async::Task<> CopyFiles(FileSystemLocation fromFolder, FileSystemLocation toFolder);

  static std::mutex FileLocksStorageSyncronizer;
  std::map<std::string, std::shared_ptr<AsyncLock>> allFilesLocks_;
};

}  // namespace tarvolin::foundation::files
