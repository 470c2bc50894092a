// SharedFile: files that several running instances of the application change (the settings, the
// future-access list, the recent list). Each change is made under an advisory lock, "<file>.lock", to
// what is on disk at that moment, and the result replaces the file atomically, so no instance undoes
// another's change.
//
// The lock file is opened without following a symbolic link and must be a plain file owned by this
// user. Waiting for it is bounded (LockWait): a lock held longer (by a stopped instance, say), a lock
// file that is a link, belongs to someone else or can't be opened does not hold the change back or
// lose it: the change goes ahead unlocked (the atomic replacement still leaves the file whole) and a
// warning goes to the storage warning handler.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvolin::platform::storage {

/// Where storage warnings go (a lock not taken, a damaged file set aside). The application hands them
/// to its error log; without a handler they go to standard error when that is not a terminal.
class StorageWarnings {
 public:
  static void SetHandler(std::function<void(const std::string& message)> handler);
  static void Report(const std::string& message);
};

/// The exclusive lock "<file>.lock" for one scope (see above). Never throws for the lock's sake.
class SharedFileLock {
 public:
  /// How long a lock held by another process is waited for.
  static constexpr std::chrono::milliseconds LockWait{3000};

  explicit SharedFileLock(const std::filesystem::path& file);
  ~SharedFileLock();
  SharedFileLock(const SharedFileLock&) = delete;
  SharedFileLock& operator=(const SharedFileLock&) = delete;

  /// True when the lock is held; false when the change goes ahead unlocked (a warning was reported).
  bool Held() const noexcept { return fd_ >= 0; }

  /// Replaces LockWait for the rest of the process (tests: a short wait for a lock a stopped child
  /// holds). A zero duration restores LockWait.
  static void SetWaitForTesting(std::chrono::milliseconds wait);

 private:
  int fd_ = -1;
};

/// Changes `file` under its lock: `change` gets the bytes on disk now (none when there is no file) and
/// returns the bytes to write (none: the file is left as it is). The file's folder is created when
/// missing. Failures of reading or writing reach the caller.
void ChangeSharedFile(const std::filesystem::path& file,
                      const std::function<std::optional<std::string>(const std::optional<std::string>& onDisk)>& change);

}  // namespace tarvolin::platform::storage
