// SharedFile: files that several running instances of the application change (the settings, the
// future-access list, the recent list). Each change is made under an advisory lock, "<file>.lock", to
// what is on disk at that moment, and the result replaces the file atomically, so no instance undoes
// another's change.
//
// The lock file is opened without following a symbolic link and must be a plain file owned by this
// user. Waiting for it is bounded (LockWait). A lock another instance holds longer (a stopped or hung
// instance, say) is never written past: the change is not made (StoreBusyException) and its owner
// keeps it to try again later. A lock file that is a link, belongs to someone else or can't be opened
// is no other instance's lock: the change goes ahead unlocked (the atomic replacement still leaves the
// file whole) and a warning goes to the storage warning handler.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::storage {

/// Where storage warnings go (a lock not taken, a damaged file set aside). The application hands them
/// to its error log; without a handler they go to standard error when that is not a terminal.
class StorageWarnings {
 public:
  static void SetHandler(std::function<void(const std::string& message)> handler);
  static void Report(const std::string& message);
  /// Where notices a person must see go (a damaged store set aside while the application runs); the
  /// application shows them on screen. Each is reported (logged) as well.
  static void SetNoticeHandler(std::function<void(const std::string& message)> handler);
  static void Notify(const std::string& message);
};

/// A change not made because another running instance held the store's lock longer than LockWait.
/// Nothing was written; the change may be tried again.
class StoreBusyException : public IOException {
 public:
  using IOException::IOException;
};

/// The exclusive lock "<file>.lock" for one scope (see above). Never throws for the lock's sake.
class SharedFileLock {
 public:
  /// How long a lock held by another process is waited for.
  static constexpr std::chrono::milliseconds LockWait{3000};

  explicit SharedFileLock(const std::filesystem::path& file) : SharedFileLock(file, Wait()) {}
  /// Waits at most `wait` for the lock; zero tries once.
  SharedFileLock(const std::filesystem::path& file, std::chrono::milliseconds wait);
  ~SharedFileLock();
  SharedFileLock(const SharedFileLock&) = delete;
  SharedFileLock& operator=(const SharedFileLock&) = delete;

  /// True when the lock is held.
  bool Held() const noexcept { return fd_ >= 0; }
  /// True when another instance held the lock for the whole wait (nothing was reported); when neither
  /// this nor Held() is true, the lock file itself is unusable and a warning was reported.
  bool Busy() const noexcept { return busy_; }
  /// The message of a change refused because the lock was busy.
  static std::string BusyMessage(const std::filesystem::path& file);
  /// The wait in force: LockWait, or the one set for testing.
  static std::chrono::milliseconds Wait();

  /// Replaces LockWait for the rest of the process (tests: a short wait for a lock a stopped child
  /// holds). A zero duration restores LockWait.
  static void SetWaitForTesting(std::chrono::milliseconds wait);

 private:
  int fd_ = -1;
  bool busy_ = false;
};

/// Changes `file` under its lock: `change` gets the bytes on disk now (none when there is no file) and
/// returns the bytes to write (none: the file is left as it is). The file's folder is created when
/// missing. Failures of reading or writing reach the caller; a lock another instance holds too long is
/// StoreBusyException, before `change` runs.
void ChangeSharedFile(const std::filesystem::path& file,
                      const std::function<std::optional<std::string>(const std::optional<std::string>& onDisk)>& change,
                      std::chrono::milliseconds wait = SharedFileLock::Wait());

/// Moves a damaged store `file` aside, for a person or a later build to look at: to "<file>.corrupt",
/// or "<file>.corrupt.2" and so on when an earlier copy is there (it is never replaced). Returns the
/// new name; failures reach the caller.
std::filesystem::path KeepDamagedAside(const std::filesystem::path& file);

}  // namespace tarvolin::platform::storage
