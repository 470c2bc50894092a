// IFileSystemProvider: the application's one door to its files, in the local, installed (read-only)
// and roaming storage roots, with one path syntax for all three (see FileSystemPath) and a lock per
// file held for as long as a stream on the file is open. Every operation completes asynchronously and
// may be called from any thread; the work runs on the thread pool, and the locks never block a thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/FileMode.h"
#include "foundation/files/SynchronizedStream.h"
#include "platform/async/Task.h"
#include "platform/io/Stream.h"
#include "platform/storage/StorageFile.h"

namespace tarvolin::foundation::files {

class IFileSystemProvider {
 public:
  virtual ~IFileSystemProvider() = default;

  /// The file, or null when it or a folder on the way is missing. Takes no file lock.
  virtual platform::async::Task<std::shared_ptr<platform::storage::StorageFile>> GetFileAsync(
      std::string filePath) = 0;
  /// The same as OpenFileAsync(filePath, FileMode::Open).
  virtual platform::async::Task<std::shared_ptr<SynchronizedStream>> OpenFileAsync(std::string filePath) = 0;
  /// A stream holding the file's lock until it is disposed, or null (see FileSystemProvider).
  virtual platform::async::Task<std::shared_ptr<SynchronizedStream>> OpenFileAsync(std::string filePath,
                                                                                   FileMode mode) = 0;
  /// True when a file was deleted.
  virtual platform::async::Task<bool> DeleteFileAsync(std::string filePath) = 0;
  /// True when a folder (with everything in it) was deleted.
  virtual platform::async::Task<bool> DeleteFolderAsync(std::string folderPath) = 0;
  virtual platform::async::Task<> CreateDirectoryAsync(std::string directoryPath) = 0;
  virtual platform::async::Task<> CreateDirectoryAsync(std::string directoryPath, bool errorIfExist) = 0;
  virtual platform::async::Task<> CopyAsync(std::string fromPath, std::string toPath) = 0;
  virtual platform::async::Task<> CopyFolderAsync(std::string fromPath, std::string toPath,
                                                  bool needReplaceExisted) = 0;
  virtual platform::async::Task<bool> IsFileExist(std::string filePath) = 0;
  virtual platform::async::Task<bool> IsDirectoryExist(std::string directoryPath) = 0;
  /// Every file directly in the folder of `searchPattern` (its last component does not filter).
  virtual platform::async::Task<std::vector<std::shared_ptr<platform::storage::StorageFile>>> FindFilesAsync(
      std::string searchPattern) = 0;

  /// Writes the file's whole new content through `write`, holding the file's lock: into a temporary
  /// file first, which replaces the file only after `write` has returned and the bytes are on the
  /// disk. A failure anywhere leaves the old file as it was. Creates missing folders.
  virtual platform::async::Task<> ReplaceFileAsync(std::string filePath,
                                                   std::function<void(platform::io::Stream&)> write) = 0;
};

}  // namespace tarvolin::foundation::files
