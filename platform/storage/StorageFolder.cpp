/*
 * Carries out folder operations on disk: creating, opening, listing, renaming and deleting items.
 * An operation typically takes a copy of the folder's place, derives the child's place from it,
 * runs the access checks, looks at or changes the disk inside async::Run, and wraps the resulting
 * place in a new StorageFile or StorageFolder. The mutable state is place_, which mutex_ guards
 * and a successful rename replaces. The work captures shared_from_this(), so a folder must be
 * owned by a shared_ptr before its asynchronous methods are called, and it stays alive until the
 * work is done.
 */
#include "platform/storage/StorageFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FileRandomAccessStream.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageStreamTransaction.h"
#include "platform/storage/UniqueName.h"
#include "platform/storage/detail/Dates.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;

namespace {

// Being noreturn, this can end a switch case in CreateFolderAsync without a break or a return.
[[noreturn]] void ThrowAlreadyExists(const fs::path& path) { detail::ThrowErrno(EEXIST, path.string()); }

// A place with an empty root passes whatever its path is; otherwise the folder that is itself the
// root is refused, while anything below it passes.
void EnsureNotRoot(const detail::ItemPlace& place) {
  if (!place.root.empty() && place.path == place.root)
    throw UnauthorizedAccessException(
        "Access is denied: an application folder cannot be renamed or deleted: " + place.path.string());
}

// The confinement check comes before the disk is queried, so a place that fails it is refused
// without revealing whether the item exists. A missing item becomes an ENOENT error here, so
// callers can use the status directly.
detail::ItemStatus RequireItem(const detail::ItemPlace& place) {
  place.EnsureConfined();
  auto status = detail::QueryItem(place.path);
  if (!status) detail::ThrowErrno(ENOENT, place.path.string());
  return *status;
}

// Takes the status the caller has already read, so the choice of type needs no second look at the
// disk.
std::shared_ptr<IStorageItem> MakeItem(detail::ItemPlace place, const detail::ItemStatus& status) {
  if (status.isFolder) return std::make_shared<StorageFolder>(std::move(place));
  return std::make_shared<StorageFile>(std::move(place));
}

/// The entries of a folder, sorted by name, without temporary files of unfinished writes.
std::vector<std::pair<detail::ItemPlace, detail::ItemStatus>> ListFolder(const detail::ItemPlace& folder) {
  folder.Enter(FileOperation::List);
  std::error_code error;
  fs::directory_iterator it(folder.path, error);
  if (error) detail::ThrowErrno(error.value(), folder.path.string());
  std::vector<std::pair<detail::ItemPlace, detail::ItemStatus>> items;
  // On failure increment(error) turns the iterator into the end iterator, which ends the loop
  // quietly. The check after the loop is what stops a partial listing from being returned as a
  // full one.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    auto name = it->path().filename().string();
    if (detail::IsTemporaryName(name)) continue;
    auto child = folder.Child(name);
    auto status = detail::QueryItem(child.path);
    if (!status) continue;  // a dangling link or an item removed meanwhile
    items.emplace_back(std::move(child), *status);
  }
  if (error) detail::ThrowErrno(error.value(), folder.path.string());
  // Directory iteration has no defined order. The children share one parent, so comparing paths
  // compares names, character by character: "item10" comes before "item2", and "B" before "a".
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a.first.path < b.first.path; });
  return items;
}

}  // namespace

StorageFolder::StorageFolder(detail::ItemPlace place) : place_(std::move(place)) {}

// Returns a copy, so an operation keeps working on one consistent place even if a rename changes
// place_ meanwhile, and the mutex isn't held during disk work.
detail::ItemPlace StorageFolder::Place() const {
  std::lock_guard lock(mutex_);
  return place_;
}

async::Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderFromPathAsync(std::string path) {
  return async::Run([path = std::move(path)] {
    auto place = detail::ItemPlace::ForAbsolute(path);
    if (!RequireItem(place).isFolder)
      throw ArgumentException("The item is a file, not a folder: " + place.path.string(), "path");
    return std::make_shared<StorageFolder>(std::move(place));
  });
}

// Builds the object without querying the folder on disk; the true argument marks the place as
// read-only.
std::shared_ptr<StorageFolder> StorageFolder::InstalledLocation() {
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(AppDataPaths::InstalledLocation(), true));
}

std::string StorageFolder::Name() const { return Place().Name(); }
std::string StorageFolder::Path() const { return Place().path.string(); }
bool StorageFolder::IsReadOnly() const { return Place().readOnly; }

async::Task<> StorageFolder::RenameAsync(std::string desiredName, NameCollisionOption option) {
  return async::Run([self = shared_from_this(), desiredName = std::move(desiredName), option] {
    auto place = self->Place();
    place.EnsureWritable();
    EnsureNotRoot(place);
    place.Enter(FileOperation::Rename);
    // The current name counts as success and leaves the disk alone. The checks above have already
    // run, so a read-only or root folder throws even for an unchanged name.
    if (desiredName == place.Name()) return;
    auto target = place.Sibling(desiredName);
    target.EnsureConfined();
    for (int n = 1;; ++n) {
      // The first try uses the exact name; numbered candidates start at n = 2.
      auto candidate = n == 1 ? target : place.Sibling(UniqueCandidate(desiredName, n, true));
      try {
        detail::RenameItem(place.path, candidate.path, option == NameCollisionOption::ReplaceExisting);
        // place_ changes after the rename on disk has succeeded, so a failed attempt leaves this
        // object pointing at the old folder.
        std::lock_guard lock(self->mutex_);
        self->place_ = candidate;
        return;
      } catch (const IOException& error) {
        // Another round happens just for a name collision under GenerateUniqueName with candidates
        // left; any other failure goes to the caller unchanged.
        if (error.HResult() != hresult::AlreadyExists || option != NameCollisionOption::GenerateUniqueName ||
            n >= kMaxUniqueCandidates)
          throw;
      }
    }
  });
}

// The delete option is unnamed and has no effect: the folder is deleted together with its
// contents.
async::Task<> StorageFolder::DeleteAsync(StorageDeleteOption) {
  return async::Run([self = shared_from_this()] {
    auto place = self->Place();
    place.EnsureWritable();
    EnsureNotRoot(place);
    // The returned status isn't needed; the call makes a missing folder an error instead of
    // leaving that case to DeleteTree.
    RequireItem(place);
    detail::DeleteTree(place.path);
  });
}

async::Task<BasicProperties> StorageFolder::GetBasicPropertiesAsync() {
  return async::Run([self = shared_from_this()] {
    auto status = RequireItem(self->Place());
    // The first value is fixed at 0 for a folder; its contents are not walked to work one out.
    return BasicProperties{0, detail::FromUnixNanoseconds(status.modifiedNs),
                           detail::FromUnixNanoseconds(status.createdNs)};
  });
}

async::Task<std::shared_ptr<StorageFile>> StorageFolder::CreateFileAsync(std::string desiredName,
                                                                         CreationCollisionOption option) {
  return async::Run([self = shared_from_this(), desiredName = std::move(desiredName), option] {
    auto folder = self->Place();
    auto first = folder.Child(desiredName);
    folder.EnsureWritable();
    first.EnsureConfined();
    using Disposition = detail::FileHandle::Disposition;
    // These two options work on the exact name and never reach the numbering loop below.
    if (option == CreationCollisionOption::ReplaceExisting ||
        option == CreationCollisionOption::OpenIfExists) {
      auto status = detail::QueryItem(first.path);
      // A folder holding the name is refused under both options, so ReplaceExisting never removes
      // a folder to make room for a file.
      if (status && status->isFolder) ThrowAlreadyExists(first.path);
      // The returned handle isn't kept: the call is made for its effect on disk, and the
      // StorageFile is built from the place alone.
      detail::FileHandle::Create(first.path, option == CreationCollisionOption::ReplaceExisting
                                                 ? Disposition::CreateAlways
                                                 : Disposition::OpenAlways);
      return std::make_shared<StorageFile>(first);
    }
    // FailIfExists and GenerateUniqueName share this loop. With "a.txt" taken, FailIfExists
    // rethrows at n = 1, while GenerateUniqueName goes on to the candidate for n = 2.
    for (int n = 1;; ++n) {
      auto candidate = n == 1 ? first : folder.Child(UniqueCandidate(desiredName, n));
      try {
        detail::FileHandle::Create(candidate.path, Disposition::CreateNew);
        return std::make_shared<StorageFile>(candidate);
      } catch (const IOException& error) {
        if (error.HResult() != hresult::AlreadyExists ||
            option != CreationCollisionOption::GenerateUniqueName || n >= kMaxUniqueCandidates)
          throw;
      }
    }
  });
}

async::Task<std::shared_ptr<StorageFolder>> StorageFolder::CreateFolderAsync(std::string desiredName,
                                                                             CreationCollisionOption option) {
  return async::Run([self = shared_from_this(), desiredName = std::move(desiredName), option] {
    auto folder = self->Place();
    auto first = folder.Child(desiredName);
    folder.EnsureWritable();
    first.Enter(FileOperation::CreateFolder);
    for (int n = 1;; ++n) {
      auto candidate = n == 1 ? first : folder.Child(UniqueCandidate(desiredName, n, true));
      // mkdir both tests for the name and claims it in one step, so two callers can't both create
      // the same folder. The process umask may narrow the 0755 mode.
      if (::mkdir(candidate.path.c_str(), 0755) == 0) return std::make_shared<StorageFolder>(candidate);
      // errno is saved at once because later calls may overwrite it.
      int error = errno;
      if (error != EEXIST) detail::ThrowErrno(error, candidate.path.string());
      auto status = detail::QueryItem(candidate.path);
      switch (option) {
        case CreationCollisionOption::OpenIfExists:
          // A file of this name, or a link whose target is missing, also makes mkdir report
          // EEXIST; neither can be opened as a folder, so both end in the error below.
          if (status && status->isFolder) return std::make_shared<StorageFolder>(candidate);
          ThrowAlreadyExists(candidate.path);
        case CreationCollisionOption::ReplaceExisting:
          if (!status || !status->isFolder) ThrowAlreadyExists(candidate.path);
          // Replacing removes the old folder with everything in it and then makes an empty one. If
          // the name is taken again in between, the second mkdir fails and its error is thrown
          // without another try.
          detail::DeleteTree(candidate.path);
          if (::mkdir(candidate.path.c_str(), 0755) != 0) detail::ThrowErrno(errno, candidate.path.string());
          return std::make_shared<StorageFolder>(candidate);
        case CreationCollisionOption::GenerateUniqueName:
          // Inside the switch, continue applies to the enclosing for loop, so it moves on to the
          // next numbered name.
          if (n < kMaxUniqueCandidates) continue;
          ThrowAlreadyExists(candidate.path);
        default:
          ThrowAlreadyExists(candidate.path);
      }
    }
  });
}

async::Task<std::shared_ptr<StorageFile>> StorageFolder::GetFileAsync(std::string name) {
  return async::Run([self = shared_from_this(), name = std::move(name)] {
    auto child = self->Place().Child(name);
    // The type is checked here so that a StorageFile is never made for a folder; GetFolderAsync
    // does the reverse.
    if (RequireItem(child).isFolder)
      throw ArgumentException("The item is a folder, not a file: " + child.path.string(), "name");
    return std::make_shared<StorageFile>(std::move(child));
  });
}

async::Task<std::shared_ptr<StorageFolder>> StorageFolder::GetFolderAsync(std::string name) {
  return async::Run([self = shared_from_this(), name = std::move(name)] {
    auto child = self->Place().Child(name);
    if (!RequireItem(child).isFolder)
      throw ArgumentException("The item is a file, not a folder: " + child.path.string(), "name");
    return std::make_shared<StorageFolder>(std::move(child));
  });
}

async::Task<std::shared_ptr<IStorageItem>> StorageFolder::GetItemAsync(std::string name) {
  return async::Run([self = shared_from_this(), name = std::move(name)] {
    auto child = self->Place().Child(name);
    auto status = RequireItem(child);
    return MakeItem(std::move(child), status);
  });
}

// Absence gives a null pointer instead of GetItemAsync's ENOENT error, but a name that fails the
// confinement check still throws.
async::Task<std::shared_ptr<IStorageItem>> StorageFolder::TryGetItemAsync(std::string name) {
  // The return type is spelled out because nullptr and MakeItem's result would otherwise deduce
  // different types.
  return async::Run([self = shared_from_this(), name = std::move(name)]() -> std::shared_ptr<IStorageItem> {
    auto child = self->Place().Child(name);
    child.EnsureConfined();
    auto status = detail::QueryItem(child.path);
    if (!status) return nullptr;
    return MakeItem(std::move(child), *status);
  });
}

async::Task<std::vector<std::shared_ptr<StorageFile>>> StorageFolder::GetFilesAsync() {
  return async::Run([self = shared_from_this()] {
    std::vector<std::shared_ptr<StorageFile>> files;
    // The vector ListFolder returns lives until the loop ends, so places can be moved out of it.
    // The status read during listing decides the type, with no further query.
    for (auto& [place, status] : ListFolder(self->Place()))
      if (!status.isFolder) files.push_back(std::make_shared<StorageFile>(std::move(place)));
    return files;
  });
}

async::Task<std::vector<std::shared_ptr<StorageFolder>>> StorageFolder::GetFoldersAsync() {
  return async::Run([self = shared_from_this()] {
    std::vector<std::shared_ptr<StorageFolder>> folders;
    for (auto& [place, status] : ListFolder(self->Place()))
      if (status.isFolder) folders.push_back(std::make_shared<StorageFolder>(std::move(place)));
    return folders;
  });
}

async::Task<std::vector<std::shared_ptr<IStorageItem>>> StorageFolder::GetItemsAsync() {
  return async::Run([self = shared_from_this()] {
    std::vector<std::shared_ptr<IStorageItem>> items;
    for (auto& [place, status] : ListFolder(self->Place()))
      items.push_back(MakeItem(std::move(place), status));
    return items;
  });
}

async::Task<std::shared_ptr<StorageStreamTransaction>> StorageFolder::CreateFileTransactionAsync(
    std::string name) {
  return async::Run([self = shared_from_this(), name = std::move(name)] {
    auto folder = self->Place();
    auto target = folder.Child(name);
    folder.EnsureWritable();
    target.EnsureConfined();
    auto status = detail::QueryItem(target.path);
    // An existing file is fine, since the commit replaces it; a folder of that name is refused
    // before a temporary file is made.
    if (status && status->isFolder) ThrowAlreadyExists(target.path);
    auto temporary = detail::TemporaryPathFor(target.path);
    // Content goes to a separate temporary file, so the target stays untouched here. The
    // transaction receives both paths and the open stream, which is what it needs to put the file
    // in place later.
    auto handle = detail::FileHandle::CreateNew(temporary);
    return std::make_shared<StorageStreamTransaction>(
        target, temporary, std::make_shared<FileRandomAccessStream>(std::move(handle)));
  });
}

}  // namespace tarvolin::platform::storage
