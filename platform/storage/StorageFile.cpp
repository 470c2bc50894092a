/*
 * Carries out file operations as tasks that work on a snapshot of the file's place. Each operation
 * copies the place under the mutex, checks it for confinement or write access as the operation
 * needs, and then touches the disk without holding the mutex. Only a rename stores a new place,
 * after the disk has changed. Copies are written under a temporary name and then renamed to the
 * target. The tasks capture shared_from_this, so a StorageFile must be owned by a shared_ptr
 * before they are called.
 */
#include "platform/storage/StorageFile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FileRandomAccessStream.h"
#include "platform/storage/RandomAccessStreamAdapter.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/StorageStreamTransaction.h"
#include "platform/storage/UniqueName.h"
#include "platform/storage/detail/Dates.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;

namespace {

// Compares byte by byte with tolower. The casts to unsigned char are needed because tolower is
// undefined for negative char values.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

detail::ItemPlace PlaceOfApplicationUri(const std::string& uri) {
  detail::ItemPlace place;
  std::string rest;
  if (StartsWithIgnoringCase(uri, "ms-appx:///")) {
    place = detail::ItemPlace::ForRoot(AppDataPaths::InstalledLocation(), true);
    rest = uri.substr(11);
  } else if (StartsWithIgnoringCase(uri, "ms-appdata:///local/")) {
    place = detail::ItemPlace::ForRoot(AppDataPaths::LocalFolder(), false);
    rest = uri.substr(20);
  } else if (StartsWithIgnoringCase(uri, "ms-appdata:///roaming/")) {
    place = detail::ItemPlace::ForRoot(AppDataPaths::RoamingFolder(), false);
    rest = uri.substr(22);
  } else if (StartsWithIgnoringCase(uri, "ms-appdata:///temp/")) {
    place = detail::ItemPlace::ForRoot(AppDataPaths::TemporaryFolder(), false);
    rest = uri.substr(19);
  } else {
    throw ArgumentException("The address is not an application address: \"" + uri + "\"", "uri");
  }
  bool any = false;
  std::size_t start = 0;
  // For "a//b.txt" the segments are "a", an empty one that is skipped, and "b.txt". The <= allows
  // one last pass at the end of the text, which finds an empty segment and stops the loop.
  while (start <= rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) {
      place = place.Child(rest.substr(start, end - start));
      any = true;
    }
    start = end + 1;
  }
  // Reached when the address stops at the root or has only slashes after it.
  if (!any) throw ArgumentException("The address names no file: \"" + uri + "\"", "uri");
  return place;
}

// Gate for the two static factories: it returns the place unchanged if it is confined, exists and
// is not a folder. Confinement comes first, so nothing outside the root is queried.
detail::ItemPlace ExistingFile(detail::ItemPlace place) {
  place.EnsureConfined();
  auto status = detail::QueryItem(place.path);
  if (!status) detail::ThrowErrno(ENOENT, place.path.string());
  if (status->isFolder)
    throw ArgumentException("The item is a folder, not a file: " + place.path.string(), "path");
  return place;
}

/// Renames `from` to a free name in `folder` chosen by `option`, starting from `desiredName`.
detail::ItemPlace MoveIntoName(const fs::path& from, const detail::ItemPlace& folder,
                               const std::string& desiredName, NameCollisionOption option) {
  auto target = folder.Child(desiredName);
  target.EnsureConfined();
  // Replacing needs a single rename and no search for a free name.
  if (option == NameCollisionOption::ReplaceExisting) {
    detail::RenameItem(from, target.path, true);
    return target;
  }
  // The first round tries the desired name itself, later rounds the numbered candidates. The
  // rename reports a taken name, so no separate existence check can go stale before the move.
  for (int n = 1; n <= kMaxUniqueCandidates; ++n) {
    auto candidate = n == 1 ? target : folder.Child(UniqueCandidate(desiredName, n));
    try {
      detail::RenameItem(from, candidate.path, false);
      return candidate;
    } catch (const IOException& error) {
      // Only GenerateUniqueName goes on to the next candidate, and only for a taken name. With
      // FailIfExists the first collision reaches the caller, as does a different error under
      // either option.
      if (error.HResult() != hresult::AlreadyExists || option != NameCollisionOption::GenerateUniqueName)
        throw;
    }
  }
  // Reached only with GenerateUniqueName, once every candidate was taken.
  throw IOException("No free name was found for " + target.path.string(), hresult::AlreadyExists);
}

detail::ItemPlace FolderPlaceOf(const std::shared_ptr<IStorageFolder>& folder) {
  // A StorageFolder hands over its own place, which keeps its root and read-only state. Another
  // kind of folder is known only by its path, so it is treated as an absolute location.
  if (auto own = std::dynamic_pointer_cast<StorageFolder>(folder)) return own->Place();
  auto place = detail::ItemPlace::ForAbsolute(folder->Path());
  return place;
}

}  // namespace

StorageFile::StorageFile(detail::ItemPlace place) : place_(std::move(place)) {}

// Returns a copy, so callers can do slow disk work without the mutex while a rename stores a new
// place. Two calls may straddle a rename, so an operation should take one snapshot and keep to it.
detail::ItemPlace StorageFile::Place() const {
  std::lock_guard lock(mutex_);
  return place_;
}

async::Task<std::shared_ptr<StorageFile>> StorageFile::GetFileFromPathAsync(std::string path) {
  // The checks run inside the task, so a missing file or a folder shows up as the task's
  // exception, not as a throw from this call.
  return async::Run([path = std::move(path)] {
    return std::make_shared<StorageFile>(ExistingFile(detail::ItemPlace::ForAbsolute(path)));
  });
}

async::Task<std::shared_ptr<StorageFile>> StorageFile::GetFileFromApplicationUriAsync(std::string uri) {
  return async::Run([uri = std::move(uri)] {
    return std::make_shared<StorageFile>(ExistingFile(PlaceOfApplicationUri(uri)));
  });
}

std::string StorageFile::Name() const { return Place().Name(); }
std::string StorageFile::Path() const { return Place().path.string(); }
bool StorageFile::IsReadOnly() const { return Place().readOnly; }

// Uses the last dot, and a leading dot does not count: "a.tar.gz" gives ".gz", ".profile" gives
// "". DisplayName splits by the same rule, so for one name the two results joined give the full
// name again.
std::string StorageFile::FileType() const {
  auto name = Name();
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string StorageFile::DisplayName() const {
  auto name = Name();
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

async::Task<> StorageFile::RenameAsync(std::string desiredName, NameCollisionOption option) {
  return async::Run([self = shared_from_this(), desiredName = std::move(desiredName), option] {
    auto place = self->Place();
    // Comes before the same-name test, so a read-only file refuses even a rename to its own name.
    place.EnsureWritable();
    place.Enter(FileOperation::Rename);
    // Without this the file would collide with itself and either fail or get a numbered name.
    if (desiredName == place.Name()) return;
    // The folder starts as a copy of the file's place, so everything except the path carries over
    // to the renamed file.
    detail::ItemPlace folder = place;
    folder.path = place.path.parent_path();
    auto renamed = MoveIntoName(place.path, folder, desiredName, option);
    // Taken only after the disk rename succeeded. Until then Name and Path give the old values,
    // and a failed rename leaves them unchanged.
    std::lock_guard lock(self->mutex_);
    self->place_ = renamed;
  });
}

// The option is ignored: the file is unlinked directly. The object keeps its place, so a later
// query through it reports a missing file.
async::Task<> StorageFile::DeleteAsync(StorageDeleteOption) {
  return async::Run([self = shared_from_this()] {
    auto place = self->Place();
    place.EnsureWritable();
    place.Enter(FileOperation::Delete);
    if (::unlink(place.path.c_str()) != 0) detail::ThrowErrno(errno, place.path.string());
  });
}

async::Task<BasicProperties> StorageFile::GetBasicPropertiesAsync() {
  return async::Run([self = shared_from_this()] {
    auto place = self->Place();
    place.EnsureConfined();
    auto status = detail::QueryItem(place.path);
    // An empty result from QueryItem means there is no such item, so it is raised as ENOENT.
    if (!status) detail::ThrowErrno(ENOENT, place.path.string());
    return BasicProperties{status->size, detail::FromUnixNanoseconds(status->modifiedNs),
                           detail::FromUnixNanoseconds(status->createdNs)};
  });
}

async::Task<std::map<std::string, PropertyValue>> StorageFile::RetrievePropertiesAsync(
    std::vector<std::string> names) {
  return async::Run([self = shared_from_this(), names = std::move(names)] {
    auto place = self->Place();
    place.EnsureConfined();
    // One query serves all the names, so the values in a result describe the same moment. It also
    // runs for an empty list, which therefore still fails for a missing file.
    auto status = detail::QueryItem(place.path);
    if (!status) detail::ThrowErrno(ENOENT, place.path.string());
    std::map<std::string, PropertyValue> result;
    for (const auto& name : names) {
      // Property names are compared exactly, unlike the application addresses: "system.size" is
      // treated as unknown.
      if (name == "System.Size")
        result[name] = static_cast<std::uint64_t>(status->size);
      else if (name == "System.DateModified")
        result[name] = detail::FromUnixNanoseconds(status->modifiedNs);
      else if (name == "System.DateCreated")
        result[name] = detail::FromUnixNanoseconds(status->createdNs);
      else if (name == "System.DateAccessed")
        result[name] = detail::FromUnixNanoseconds(std::max(status->accessedNs, status->modifiedNs));
    }
    return result;
  });
}

async::Task<std::shared_ptr<IRandomAccessStream>> StorageFile::OpenAsync(FileAccessMode mode) {
  // The return type is spelled out because the lambda would otherwise return a pointer to
  // FileRandomAccessStream, not to the interface.
  return async::Run([self = shared_from_this(), mode]() -> std::shared_ptr<IRandomAccessStream> {
    auto place = self->Place();
    if (mode == FileAccessMode::ReadWrite) place.EnsureWritable();
    place.EnsureConfined();
    auto handle = detail::FileHandle::Open(place.path, mode == FileAccessMode::Read
                                                           ? detail::FileHandle::Mode::Read
                                                           : detail::FileHandle::Mode::ReadWrite);
    return std::make_shared<FileRandomAccessStream>(std::move(handle));
  });
}

async::Task<std::shared_ptr<io::Stream>> StorageFile::OpenStreamForReadAsync() {
  return async::Run([self = shared_from_this()]() -> std::shared_ptr<io::Stream> {
    auto place = self->Place();
    place.EnsureConfined();
    auto handle = detail::FileHandle::Open(place.path, detail::FileHandle::Mode::Read);
    // Ownership is a chain: the adapter holds the file stream, which took over the handle.
    // Disposing the adapter is enough to dispose the file stream as well.
    return std::make_shared<RandomAccessStreamAdapter>(
        std::make_shared<FileRandomAccessStream>(std::move(handle)));
  });
}

async::Task<std::shared_ptr<io::Stream>> StorageFile::OpenStreamForWriteAsync() {
  return async::Run([self = shared_from_this()]() -> std::shared_ptr<io::Stream> {
    auto place = self->Place();
    place.EnsureWritable();
    place.EnsureConfined();
    // Opening does not truncate. Writing 4 bytes over a 10-byte file leaves the last 6, so a
    // caller replacing the content must also call SetLength.
    auto handle = detail::FileHandle::Open(place.path, detail::FileHandle::Mode::ReadWrite);
    return std::make_shared<RandomAccessStreamAdapter>(
        std::make_shared<FileRandomAccessStream>(std::move(handle)));
  });
}

async::Task<std::shared_ptr<StorageStreamTransaction>> StorageFile::OpenTransactedWriteAsync() {
  return async::Run([self = shared_from_this()] {
    auto place = self->Place();
    place.EnsureWritable();
    place.EnsureConfined();
    // The target is not opened here. The transaction receives its place and the temporary path
    // along with the stream, which writes to the temporary file.
    auto temporary = detail::TemporaryPathFor(place.path);
    auto handle = detail::FileHandle::CreateNew(temporary);
    return std::make_shared<StorageStreamTransaction>(
        place, temporary, std::make_shared<FileRandomAccessStream>(std::move(handle)));
  });
}

async::Task<std::shared_ptr<StorageFile>> StorageFile::CopyAsync(
    std::shared_ptr<IStorageFolder> destinationFolder, std::string desiredNewName,
    NameCollisionOption option) {
  // A null folder gives a failed task instead of a direct throw, so callers handle it like other
  // failures.
  if (!destinationFolder)
    return async::Task<std::shared_ptr<StorageFile>>::FromException(
        std::make_exception_ptr(ArgumentNullException("destinationFolder")));
  return async::Run([self = shared_from_this(), destinationFolder = std::move(destinationFolder),
                     desiredNewName = std::move(desiredNewName), option] {
    auto source = self->Place();
    source.EnsureConfined();
    auto folder = FolderPlaceOf(destinationFolder);
    // Only the destination must be writable, so files of the installed location can be copied out.
    folder.EnsureWritable();
    auto name = desiredNewName.empty() ? source.Name() : desiredNewName;
    // Built before the copy to check the destination and derive the temporary path. The final name
    // may still differ, since MoveIntoName can pick a numbered one.
    auto first = folder.Child(name);
    first.EnsureConfined();
    auto temporary = detail::TemporaryPathFor(first.path);
    try {
      detail::CopyFileData(source.path, temporary);
      return std::make_shared<StorageFile>(MoveIntoName(temporary, folder, name, option));
    } catch (...) {
      ::unlink(temporary.c_str());
      // The temporary file is removed whether the copy or the rename failed. The result of unlink
      // is ignored, so the caller sees the original error.
      throw;
    }
  });
}

async::Task<> StorageFile::CopyAndReplaceAsync(std::shared_ptr<StorageFile> fileToReplace) {
  if (!fileToReplace)
    return async::Task<>::FromException(std::make_exception_ptr(ArgumentNullException("fileToReplace")));
  return async::Run([self = shared_from_this(), fileToReplace = std::move(fileToReplace)] {
    auto source = self->Place();
    source.EnsureConfined();
    // Each Place call releases its mutex before the next one is taken, so two files copied onto
    // each other at once cannot deadlock.
    auto target = fileToReplace->Place();
    target.EnsureWritable();
    target.EnsureConfined();
    // A file replacing itself needs no work. The paths are compared as written, after the checks,
    // so a read-only target is refused even here.
    if (source.path == target.path) return;
    auto temporary = detail::TemporaryPathFor(target.path);
    try {
      detail::CopyFileData(source.path, temporary);
      // The target keeps its old content until this rename. A failure before it leaves the target
      // as it was, and the handler below removes the temporary file.
      detail::RenameItem(temporary, target.path, true);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
  });
}

}  // namespace tarvolin::platform::storage
