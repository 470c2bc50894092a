// Every awaited task is held in a named variable first: GCC 12 can destroy temporaries of a co_await
// expression twice (a lambda handed to Run, say).

#include "foundation/files/FileSystemProvider.h"

#include <algorithm>

#include "foundation/files/RootStorage.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/RandomAccessStreamAdapter.h"
#include "platform/storage/StorageStreamTransaction.h"

namespace tarvolin::foundation::files {

namespace async = platform::async;
namespace storage = platform::storage;
using storage::CreationCollisionOption;

namespace {

// Goes by the error code, not the exception's type, so a failure of another kind is not mistaken
// for a missing item.
bool IsNotFound(const std::exception_ptr& error) {
  return platform::HResultOf(error) == platform::hresult::FileNotFound;
}

[[noreturn]] void ThrowMissingFolder(const FileSystemPath& path) {
  throw platform::FileNotFoundException("A folder on the way to \"" + path.FormattedPath() +
                                        "\" does not exist.");
}

/// True when `inner` is `outer` or lies inside it, in the same root.
bool IsInside(const FileSystemPath& inner, const FileSystemPath& outer) {
  // Whole names are compared, not characters: "a\bc" is not inside "a\b", though its text starts
  // the same way.
  if (inner.GetStorageType() != outer.GetStorageType()) return false;
  auto a = inner.Components();
  auto b = outer.Components();
  return a.size() >= b.size() && std::equal(b.begin(), b.end(), a.begin());
}

}  // namespace

std::mutex FileSystemProvider::FileLocksStorageSyncronizer;

std::shared_ptr<AsyncLock> FileSystemProvider::GetLockForFile(const std::string& key) {
  std::lock_guard lock(FileLocksStorageSyncronizer);
  // Indexing adds a null entry for a new key, which is filled at once under the mutex, so two
  // callers with the same key cannot end up with different locks.
  auto& entry = allFilesLocks_[key];
  if (!entry) entry = std::make_shared<AsyncLock>();
  return entry;
}

async::Task<std::vector<std::shared_ptr<AsyncLockReleaser>>> FileSystemProvider::LockBoth(
    std::string first, std::string second) {
  std::vector<std::shared_ptr<AsyncLockReleaser>> releasers;
  // Keys are taken in sorted order, whichever way the caller names them. Copies from "a" to "b"
  // and from "b" to "a" both take "a" first, so neither can hold one lock while waiting for the
  // other's.
  if (second < first) std::swap(first, second);
  auto firstLock = GetLockForFile(first)->LockAsync();
  releasers.push_back(co_await firstLock.ConfigureAwait(false));
  if (second != first) {
    auto secondLock = GetLockForFile(second)->LockAsync();
    releasers.push_back(co_await secondLock.ConfigureAwait(false));
  }
  co_return releasers;
}

void FileSystemProvider::CheckReadonlyAccess(const FileSystemPath& path) {
  if (path.GetStorageType() == StorageType::Package)
    throw platform::InvalidOperationException("Can't change read only file");
}

// Walks from the root through the path's folders, one lookup per level, and pairs the last folder
// with the item name; the item itself is not looked up. An empty result means that the root has no
// folder, or that a folder is missing and creation was not asked for. For "a\b\c.txt" the steps
// lock "a", then "a\b", and the location is folder b with the name c.txt.
async::Task<std::optional<FileSystemLocation>> FileSystemProvider::OpenLocation(
    FileSystemPath path, bool isNeedCreateFolderIfNotExist) {
  const auto* root = RootStorage::GetStorage(path.GetStorageType());
  auto folder = root ? root->RootFolder() : nullptr;
  if (!folder) co_return std::nullopt;
  const auto& tree = path.FolderTree();
  for (std::size_t i = 0; i < tree.size(); ++i) {
    // The step's lock is the folder's own: its root and its path from there.
    auto stepLock = GetLockForFile(path.FolderLockKey(i + 1))->LockAsync();
    auto releaser = co_await stepLock.ConfigureAwait(false);
    std::shared_ptr<storage::StorageFolder> next;
    // A co_await is not allowed inside a catch handler, so the handler only records the miss and
    // the folder is created after it.
    bool missing = false;
    try {
      auto lookup = folder->GetFolderAsync(tree[i]);
      next = co_await lookup.ConfigureAwait(false);
    } catch (...) {
      if (!IsNotFound(std::current_exception())) throw;
      missing = true;
    }
    if (missing) {
      if (!isNeedCreateFolderIfNotExist) co_return std::nullopt;
      auto creation = folder->CreateFolderAsync(tree[i], CreationCollisionOption::OpenIfExists);
      next = co_await creation.ConfigureAwait(false);
    }
    // Released before the next level is locked, so the walk does not pile up locks along the path.
    releaser->Dispose();
    folder = std::move(next);
  }
  co_return FileSystemLocation(path, folder, path.ItemName());
}

// Maps the mode to a creation flag and a collision option, takes the file's lock, walks the
// folders, then opens and positions the stream. The lock is taken before the walk and outlives a
// successful call: the returned stream carries the releaser, so another opener of the same path
// waits until it is released.
async::Task<std::shared_ptr<RandomAccessSynchronizedStream>> FileSystemProvider::OpenFileAsRandomAccessAsync(
    std::string filePath, FileMode mode) {
  FileSystemPath path(filePath);
  bool throwIfNotFound = true;
  bool isCreateOperation = true;
  auto collisionOption = CreationCollisionOption::FailIfExists;
  if (mode == FileMode::OpenIfExist) {
    mode = FileMode::Open;
    throwIfNotFound = false;
  }
  switch (mode) {
    case FileMode::Create:
      collisionOption = CreationCollisionOption::ReplaceExisting;
      break;
    case FileMode::Open:
    case FileMode::Truncate:
      isCreateOperation = false;
      break;
    case FileMode::OpenOrCreate:
    case FileMode::Append:
      collisionOption = CreationCollisionOption::OpenIfExists;
      break;
    default:
      break;  // CreateNew and unknown modes
  }
  // The installed package is read only: nothing is created there, not even a folder on the way. Every
  // other root (local, roaming, temporary) is writable.
  if (path.GetStorageType() == StorageType::Package) isCreateOperation = false;
  // Create, OpenOrCreate and Append make missing folders; CreateNew keeps FailIfExists and so does
  // not. In the package root the flag was cleared just above, so even Create becomes a plain
  // lookup there.
  bool createFolders = isCreateOperation && collisionOption != CreationCollisionOption::FailIfExists;

  auto fileLock = GetLocker(path)->LockAsync();
  auto releaser = co_await fileLock.ConfigureAwait(false);
  std::shared_ptr<storage::IRandomAccessStream> stream;
  std::exception_ptr failure;
  try {
    auto walk = OpenLocation(path, createFolders);
    auto location = co_await walk.ConfigureAwait(false);
    if (!location) {
      // This exit raises no exception, so the cleanup after the catch does not run and the lock is
      // given back here.
      releaser->Dispose();
      co_return nullptr;
    }
    std::shared_ptr<storage::StorageFile> file;
    if (isCreateOperation) {
      auto creation = location->Folder->CreateFileAsync(path.ItemName(), collisionOption);
      file = co_await creation.ConfigureAwait(false);
    } else {
      auto lookup = location->Folder->GetFileAsync(path.ItemName());
      file = co_await lookup.ConfigureAwait(false);
    }
    auto access = path.GetStorageType() == StorageType::Package ? storage::FileAccessMode::Read
                                                                : storage::FileAccessMode::ReadWrite;
    auto opening = file->OpenAsync(access);
    stream = co_await opening.ConfigureAwait(false);
    if (mode == FileMode::Append) stream->Seek(stream->Size());
    if (mode == FileMode::Truncate) {
      stream->SetSize(0);
      stream->Seek(0);
    }
    co_return std::make_shared<RandomAccessSynchronizedStream>(stream, releaser);
  } catch (...) {
    failure = std::current_exception();
  }
  // No lock and no open file survive a failed open.
  if (stream) stream->Dispose();
  releaser->Dispose();
  // Only OpenIfExist turns a miss into null, and only for the not-found code; an access error is
  // thrown in that mode too.
  if (!throwIfNotFound && IsNotFound(failure)) co_return nullptr;
  std::rethrow_exception(failure);
}

async::Task<std::shared_ptr<SynchronizedStream>> FileSystemProvider::OpenFileAsync(std::string filePath) {
  return OpenFileAsync(std::move(filePath), FileMode::Open);
}

// Opens through the random-access path, then puts a buffered adapter over the same inner stream.
// The releaser is passed on with it, so the lock stays held across the change of wrapper and is
// not taken a second time.
async::Task<std::shared_ptr<SynchronizedStream>> FileSystemProvider::OpenFileAsync(std::string filePath,
                                                                                   FileMode mode) {
  auto opening = OpenFileAsRandomAccessAsync(std::move(filePath), mode);
  auto randomAccess = co_await opening.ConfigureAwait(false);
  if (!randomAccess) co_return nullptr;
  try {
    auto adapter = std::make_shared<storage::RandomAccessStreamAdapter>(randomAccess->InternalStream(),
                                                                        StreamBufferSize);
    co_return std::make_shared<SynchronizedStream>(std::move(adapter), randomAccess->AccessLocker());
  } catch (...) {
    randomAccess->Dispose();
    throw;
  }
}

// Looks the item up without creating anything and without taking the item's own lock, so callers
// that already hold that lock can use it: the walk locks just the folders above. A missing folder
// on the way gives null.
async::Task<std::shared_ptr<storage::IStorageItem>> FileSystemProvider::FindItemAsync(FileSystemPath path) {
  auto walk = OpenLocation(path, false);
  auto location = co_await walk.ConfigureAwait(false);
  if (!location) co_return nullptr;
  auto lookup = location->Folder->TryGetItemAsync(path.ItemName());
  co_return co_await lookup.ConfigureAwait(false);
}

async::Task<std::shared_ptr<storage::StorageFile>> FileSystemProvider::GetFileAsync(std::string filePath) {
  FileSystemPath path(filePath);
  auto lookup = FindItemAsync(path);
  auto item = co_await lookup.ConfigureAwait(false);
  co_return std::dynamic_pointer_cast<storage::StorageFile>(item);
}

async::Task<bool> FileSystemProvider::DeleteFileAsync(std::string filePath) {
  FileSystemPath path(filePath);
  CheckReadonlyAccess(path);
  auto fileLock = GetLocker(path)->LockAsync();
  auto releaser = co_await fileLock.ConfigureAwait(false);
  auto lookup = FindItemAsync(path);
  auto item = co_await lookup.ConfigureAwait(false);
  auto file = std::dynamic_pointer_cast<storage::StorageFile>(item);
  // Nothing to delete, or a name that belongs to a folder, is reported as false and not as an
  // error.
  if (!file) co_return false;
  auto deletion = file->DeleteAsync();
  co_await deletion.ConfigureAwait(false);
  co_return true;
}

async::Task<bool> FileSystemProvider::DeleteFolderAsync(std::string folderPath) {
  FileSystemPath path(folderPath);
  CheckReadonlyAccess(path);
  auto lookup = FindItemAsync(path);
  auto item = co_await lookup.ConfigureAwait(false);
  auto folder = std::dynamic_pointer_cast<storage::StorageFolder>(item);
  if (!folder) co_return false;
  auto deletion = folder->DeleteAsync(storage::StorageDeleteOption::PermanentDelete);
  co_await deletion.ConfigureAwait(false);
  co_return true;
}

async::Task<> FileSystemProvider::CreateDirectoryAsync(std::string directoryPath) {
  return CreateDirectoryAsync(std::move(directoryPath), false);
}

// Creates just the last folder: for "a\b\c", the folder a\b must already exist, otherwise
// FileNotFoundException is thrown. An existing c is accepted unless errorIfExist is set.
async::Task<> FileSystemProvider::CreateDirectoryAsync(std::string directoryPath, bool errorIfExist) {
  FileSystemPath path(directoryPath);
  auto collision =
      errorIfExist ? CreationCollisionOption::FailIfExists : CreationCollisionOption::OpenIfExists;
  CheckReadonlyAccess(path);
  auto walk = OpenLocation(path, false);
  auto location = co_await walk.ConfigureAwait(false);
  if (!location) ThrowMissingFolder(path);
  auto creation = location->Folder->CreateFolderAsync(path.ItemName(), collision);
  co_await creation.ConfigureAwait(false);
}

async::Task<> FileSystemProvider::CopyAsync(std::string fromPath, std::string toPath) {
  FileSystemPath from(fromPath);
  FileSystemPath to(toPath);
  CheckReadonlyAccess(to);
  // The same item under two spellings, such as "a/b" and "a\b", has one key; copying it onto
  // itself ends here, before any lock or lookup.
  if (from.LockKey() == to.LockKey()) co_return;
  auto locking = LockBoth(from.LockKey(), to.LockKey());
  auto releasers = co_await locking.ConfigureAwait(false);
  auto sourceWalk = OpenLocation(from, false);
  auto source = co_await sourceWalk.ConfigureAwait(false);
  if (!source) ThrowMissingFolder(from);
  auto targetWalk = OpenLocation(to, false);
  auto target = co_await targetWalk.ConfigureAwait(false);
  if (!target) ThrowMissingFolder(to);
  auto lookup = source->Folder->GetFileAsync(from.ItemName());
  auto file = co_await lookup.ConfigureAwait(false);
  // The copy replaces the target in one step: a reader never sees a half copy.
  auto copying =
      file->CopyAsync(target->Folder, to.ItemName(), storage::NameCollisionOption::ReplaceExisting);
  co_await copying.ConfigureAwait(false);
}

// Finds the source folder first, then checks the target, so nothing is created or replaced when
// the source is absent or the target is refused. needReplaceExisted decides between replacing the
// target folder and merging into an existing one; files with the same name are overwritten either
// way.
async::Task<> FileSystemProvider::CopyFolderAsync(std::string fromPath, std::string toPath,
                                                  bool needReplaceExisted) {
  FileSystemPath from(fromPath);
  auto sourceWalk = OpenLocation(from, false);
  auto source = co_await sourceWalk.ConfigureAwait(false);
  if (!source) co_return;
  auto lookup = source->Folder->GetFolderAsync(from.ItemName());
  auto sourceFolder = co_await lookup.ConfigureAwait(false);
  FileSystemPath to(toPath);
  CheckReadonlyAccess(to);
  // A copy into its own subtree would never end; replacing a folder that holds the source would
  // delete the source before it is copied.
  if (IsInside(to, from) || (needReplaceExisted && IsInside(from, to)))
    throw platform::InvalidOperationException(
        "A folder cannot be copied into itself or over a folder that holds it.");
  auto targetWalk = OpenLocation(to, false);
  auto target = co_await targetWalk.ConfigureAwait(false);
  if (!target) co_return;
  auto collision =
      needReplaceExisted ? CreationCollisionOption::ReplaceExisting : CreationCollisionOption::OpenIfExists;
  auto creation = target->Folder->CreateFolderAsync(to.ItemName(), collision);
  auto targetFolder = co_await creation.ConfigureAwait(false);
  // The item names stay empty because both locations already stand for the folder itself; the
  // recursion uses just their paths and folders.
  auto copying = CopyFolderChilds(FileSystemLocation(from, sourceFolder, ""),
                                  FileSystemLocation(to, targetFolder, ""), collision);
  co_await copying.ConfigureAwait(false);
}

// Copies this folder's files, then descends into its subfolders one after another. The paths are
// carried along beside the folder objects because CopyFiles derives the lock keys from them:
// copying "src" to "dst", a subfolder x continues with "src\x" and "dst\x".
async::Task<> FileSystemProvider::CopyFolderChilds(FileSystemLocation fromFolder, FileSystemLocation toFolder,
                                                   CreationCollisionOption copyCollision) {
  auto filesCopy = CopyFiles(fromFolder, toFolder);
  co_await filesCopy.ConfigureAwait(false);
  auto listing = fromFolder.Folder->GetFoldersAsync();
  auto folders = co_await listing.ConfigureAwait(false);
  for (const auto& folder : folders) {
    FileSystemPath childFrom(fromFolder.Path, folder->Name());
    FileSystemPath childTo(toFolder.Path, folder->Name());
    auto creation = toFolder.Folder->CreateFolderAsync(folder->Name(), copyCollision);
    auto target = co_await creation.ConfigureAwait(false);
    auto copying = CopyFolderChilds(FileSystemLocation(childFrom, folder, ""),
                                    FileSystemLocation(childTo, target, ""), copyCollision);
    co_await copying.ConfigureAwait(false);
  }
}

async::Task<> FileSystemProvider::CopyFiles(FileSystemLocation fromFolder, FileSystemLocation toFolder) {
  auto listing = fromFolder.Folder->GetFilesAsync();
  auto files = co_await listing.ConfigureAwait(false);
  for (const auto& file : files) {
    FileSystemPath from(fromFolder.Path, file->Name());
    FileSystemPath to(toFolder.Path, file->Name());
    // Source and target are locked per file, with the releasers local to one pass of the loop, so
    // a long folder copy does not hold the locks of all its files at once.
    auto locking = LockBoth(from.LockKey(), to.LockKey());
    auto releasers = co_await locking.ConfigureAwait(false);
    auto copying =
        file->CopyAsync(toFolder.Folder, file->Name(), storage::NameCollisionOption::ReplaceExisting);
    co_await copying.ConfigureAwait(false);
  }
}

async::Task<bool> FileSystemProvider::IsItemExist(std::string itemPath, storage::StorageItemTypes type) {
  FileSystemPath path(itemPath);
  auto fileLock = GetLocker(path)->LockAsync();
  auto releaser = co_await fileLock.ConfigureAwait(false);
  auto lookup = FindItemAsync(path);
  auto item = co_await lookup.ConfigureAwait(false);
  // A missing item gives false, and so does an item of the other kind: a folder does not satisfy
  // IsFileExist.
  co_return item && item->IsOfType(type);
}

async::Task<bool> FileSystemProvider::IsFileExist(std::string filePath) {
  return IsItemExist(std::move(filePath), storage::StorageItemTypes::File);
}

async::Task<bool> FileSystemProvider::IsDirectoryExist(std::string directoryPath) {
  return IsItemExist(std::move(directoryPath), storage::StorageItemTypes::Folder);
}

async::Task<std::vector<std::shared_ptr<storage::StorageFile>>> FileSystemProvider::FindFilesAsync(
    std::string searchPattern) {
  FileSystemPath path(searchPattern);
  auto walk = OpenLocation(path, false);
  auto location = co_await walk.ConfigureAwait(false);
  // A missing folder counts as having no files, so the caller gets an empty list and no error.
  if (!location) co_return std::vector<std::shared_ptr<storage::StorageFile>>{};
  auto listing = location->Folder->GetFilesAsync();
  co_return co_await listing.ConfigureAwait(false);
}

// Writes the new content to a transaction's stream and commits it at the end, so the file keeps
// its old content until the writer has succeeded. The file's lock is taken first, and missing
// folders are created on the way.
async::Task<> FileSystemProvider::ReplaceFileAsync(std::string filePath,
                                                   std::function<void(platform::io::Stream&)> write) {
  FileSystemPath path(filePath);
  CheckReadonlyAccess(path);
  auto fileLock = GetLocker(path)->LockAsync();
  auto releaser = co_await fileLock.ConfigureAwait(false);
  auto walk = OpenLocation(path, true);
  auto location = co_await walk.ConfigureAwait(false);
  if (!location) ThrowMissingFolder(path);
  auto opening = location->Folder->CreateFileTransactionAsync(path.ItemName());
  auto transaction = co_await opening.ConfigureAwait(false);
  auto writing = async::Run([transaction, write = std::move(write)] {
    try {
      storage::RandomAccessStreamAdapter stream(transaction->Stream(), 65536);
      write(stream);
      // The adapter buffers what the callback writes, so it is flushed before the commit;
      // otherwise the tail of the data could be left out.
      stream.Flush();
      transaction->Commit();
    } catch (...) {
      // A failure in the writer ends the transaction without a commit, and the error still reaches
      // the caller through the awaited task.
      transaction->Dispose();
      throw;
    }
  });
  co_await writing.ConfigureAwait(false);
}

}  // namespace tarvolin::foundation::files
