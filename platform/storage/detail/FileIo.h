// POSIX file work shared by the storage types: errno to exception mapping, an owned descriptor with
// positional reads and writes, name checks, temporary names and atomic replacement. Internal to
// platform/storage. Every function asks the fault seam (FileSystemFaults) before it touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/FileSystemFaults.h"

namespace tarvolin::platform::storage::detail {

/// Throws the exception that matches `error` (an errno value) for `path`.
[[noreturn]] void ThrowErrno(int error, const std::string& path);

/// An open file descriptor, closed when the last owner lets go. Reads and writes are positional, so
/// several streams may share one descriptor with positions of their own.
class FileHandle {
 public:
  enum class Mode { Read, ReadWrite };
  enum class Disposition {
    CreateNew,     // the file must not exist yet
    CreateAlways,  // an existing file is emptied
    OpenAlways,    // an existing file is kept as it is
  };
  /// Opens an existing file (never creates one).
  static std::shared_ptr<FileHandle> Open(const std::filesystem::path& path, Mode mode);
  /// Creates (or opens, as `disposition` says) a file for reading and writing.
  static std::shared_ptr<FileHandle> Create(const std::filesystem::path& path, Disposition disposition);
  static std::shared_ptr<FileHandle> CreateNew(const std::filesystem::path& path) {
    return Create(path, Disposition::CreateNew);
  }

  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const;
  void WriteAt(std::uint64_t offset, const std::uint8_t* buffer, std::size_t count) const;
  std::uint64_t Size() const;
  void SetSize(std::uint64_t size) const;
  /// Commits written data to the disk.
  void Sync() const;
  bool CanWrite() const noexcept { return mode_ == Mode::ReadWrite; }
  const std::string& Path() const noexcept { return path_; }
  int Descriptor() const noexcept { return fd_; }

 private:
  FileHandle(int fd, std::string path, Mode mode) : fd_(fd), path_(std::move(path)), mode_(mode) {}
  int fd_;
  std::string path_;
  Mode mode_;
};

/// What the file system tells about an item.
struct ItemStatus {
  bool isFolder = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // nanoseconds since the Unix epoch
  std::int64_t accessedNs = 0;
  std::int64_t createdNs = 0;  // the birth time where known, else the modification time
};
/// The item's status (links followed), or nothing when there is no item; other failures throw.
std::optional<ItemStatus> QueryItem(const std::filesystem::path& path);

/// Refuses a name that is not one plain path component: empty, ".", "..", or holding '/' or NUL.
void ValidateName(const std::string& name);

/// Checks a path handed in from outside: it must be absolute and hold no "." or ".." component.
/// Returns it with doubled and trailing separators removed.
std::filesystem::path CheckedAbsolutePath(const std::string& path);

/// True when `path` is `root` or lies below it (lexically, both already normal).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& root);

/// A temporary name in the folder of `target`, hidden from the application's folder listings.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
bool IsTemporaryName(const std::string& name);
/// Deletes the temporary files of writes that were interrupted (a crash, a kill, a power cut) anywhere
/// below `root`, when they were last changed more than `age` ago (younger ones may belong to a write
/// that is still running in another instance). Links are not followed; failures are skipped. Returns
/// how many were deleted.
std::size_t SweepStaleTemporaries(const std::filesystem::path& root, std::chrono::seconds age);

/// Renames `from` to `to`; with `replace` false an existing `to` is an AlreadyExists error.
void RenameItem(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

/// Writes `bytes` to `target` through a synced temporary file and a rename: a reader sees the old
/// content or the new, never a part.
void WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes);

/// Reads a whole file; FileNotFoundException when it is missing.
std::string ReadWholeFile(const std::filesystem::path& path);

/// Copies the bytes of `from` into the new file `to` (created, must not exist) and syncs it.
void CopyFileData(const std::filesystem::path& from, const std::filesystem::path& to);

/// Deletes a folder and everything below it (symbolic links are removed, not followed).
void DeleteTree(const std::filesystem::path& path);

}  // namespace tarvolin::platform::storage::detail
