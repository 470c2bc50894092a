// StorageFile: a file on disk, the application's own (below the data root or the installed location)
// or one the user picked anywhere. The application's items may not leave their root (no "." or "..",
// no link that points out); items of the installed location are read-only, which the layer enforces
// itself (tests run as root, so file modes would not). Every Async operation does its disk work on
// the thread pool; failures arrive as the task's exception (FileNotFoundException, an IOException
// with DiskFull / AlreadyExists / SharingViolation, UnauthorizedAccessException).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/io/Stream.h"
#include "platform/storage/IRandomAccessStream.h"
#include "platform/storage/IStorageFolder.h"
#include "platform/storage/PropertyValue.h"
#include "platform/storage/detail/ItemPlace.h"

namespace tarvolin::platform::storage {

class StorageStreamTransaction;

class StorageFile final : public IStorageItem, public std::enable_shared_from_this<StorageFile> {
 public:
  /// Use the static factories or a folder's operations; the place is the storage layer's own.
  explicit StorageFile(detail::ItemPlace place);

  /// The existing file at an absolute path.
  static async::Task<std::shared_ptr<StorageFile>> GetFileFromPathAsync(std::string path);
  /// The existing file behind "ms-appx:///..." (installed location) or "ms-appdata:///local/...",
  /// "ms-appdata:///roaming/...", "ms-appdata:///temp/..." (scheme and folder names ignore case).
  static async::Task<std::shared_ptr<StorageFile>> GetFileFromApplicationUriAsync(std::string uri);

  std::string Name() const override;
  std::string Path() const override;
  bool IsOfType(StorageItemTypes type) const override { return type == StorageItemTypes::File; }
  /// The extension with its dot (".zip"), "" when there is none.
  std::string FileType() const;
  /// The name without its extension.
  std::string DisplayName() const;
  bool IsReadOnly() const;

  async::Task<> RenameAsync(std::string desiredName,
                            NameCollisionOption option = NameCollisionOption::FailIfExists) override;
  async::Task<> DeleteAsync(StorageDeleteOption option = StorageDeleteOption::Default) override;
  async::Task<BasicProperties> GetBasicPropertiesAsync() override;
  /// Named properties: "System.Size", "System.DateModified", "System.DateCreated" and
  /// "System.DateAccessed" (the later of the last access and the last change, since many systems
  /// mount without access times). Unknown names are left out of the result.
  async::Task<std::map<std::string, PropertyValue>> RetrievePropertiesAsync(std::vector<std::string> names);

  /// Opens the file at position 0; ReadWrite on a read-only file is refused.
  async::Task<std::shared_ptr<IRandomAccessStream>> OpenAsync(FileAccessMode mode);
  async::Task<std::shared_ptr<IRandomAccessStream>> OpenReadAsync() {
    return OpenAsync(FileAccessMode::Read);
  }
  /// The file as the shared byte stream, buffered, at position 0.
  async::Task<std::shared_ptr<io::Stream>> OpenStreamForReadAsync();
  /// As OpenStreamForReadAsync, writable; the content is kept until written over or truncated.
  async::Task<std::shared_ptr<io::Stream>> OpenStreamForWriteAsync();
  /// A stream over a new temporary file that replaces this file only when committed.
  async::Task<std::shared_ptr<StorageStreamTransaction>> OpenTransactedWriteAsync();

  /// Copies the file into `destinationFolder` as `desiredNewName` ("" keeps the name). The copy is
  /// written under a temporary name and renamed, so no half copy ever carries the name.
  async::Task<std::shared_ptr<StorageFile>> CopyAsync(
      std::shared_ptr<IStorageFolder> destinationFolder, std::string desiredNewName = {},
      NameCollisionOption option = NameCollisionOption::FailIfExists);
  /// Replaces the content of `fileToReplace` with this file's, atomically.
  async::Task<> CopyAndReplaceAsync(std::shared_ptr<StorageFile> fileToReplace);

  /// The place, for the storage layer's own use.
  detail::ItemPlace Place() const;

 private:
  mutable std::mutex mutex_;
  detail::ItemPlace place_;
};

}  // namespace tarvolin::platform::storage
