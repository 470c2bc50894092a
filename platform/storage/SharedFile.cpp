/*
 * Runs a read, change and write of a file under a polled flock on a sibling lock file, and passes
 * warnings to process-wide handlers. ChangeSharedFile creates the folder, takes the lock, reads,
 * calls the change and writes, holding the lock until it returns. A busy lock stops the change
 * with an exception, while an unusable lock file lets it go on unlocked. The handlers sit behind
 * one mutex and the test wait is atomic, so they can be set from different threads.
 */
#include "platform/storage/SharedFile.h"

#include <sys/file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/storage/UniqueName.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;

namespace {
// Guards both handler pointers. It is held to swap or copy them, not while a handler is called.
std::mutex handlerMutex;
std::shared_ptr<std::function<void(const std::string&)>> handler;
std::shared_ptr<std::function<void(const std::string&)>> noticeHandler;
std::atomic<std::int64_t> waitForTesting{0};

std::string Reason(int error) { return std::generic_category().message(error); }
}  // namespace

void StorageWarnings::SetHandler(std::function<void(const std::string& message)> value) {
  std::lock_guard lock(handlerMutex);
  handler = value ? std::make_shared<std::function<void(const std::string&)>>(std::move(value)) : nullptr;
}

void StorageWarnings::SetNoticeHandler(std::function<void(const std::string& message)> value) {
  std::lock_guard lock(handlerMutex);
  noticeHandler = value ? std::make_shared<std::function<void(const std::string&)>>(std::move(value)) : nullptr;
}

void StorageWarnings::Notify(const std::string& message) {
  // Reported first, so the message is logged even when there is no notice handler or it throws.
  Report(message);
  std::shared_ptr<std::function<void(const std::string&)>> current;
  {
    std::lock_guard lock(handlerMutex);
    current = noticeHandler;
  }
  if (!current) return;
  try {
    (*current)(message);
  } catch (...) {
    // Logged above all the same.
  }
}

void StorageWarnings::Report(const std::string& message) {
  std::shared_ptr<std::function<void(const std::string&)>> current;
  {
    std::lock_guard lock(handlerMutex);
    // The copied pointer keeps the function alive if another thread replaces the handler during
    // the call, and calling it unlocked lets a handler set a new one without deadlock.
    current = handler;
  }
  if (current) {
    try {
      (*current)(message);
      return;
    } catch (...) {
      // Fall back to standard error below.
    }
  }
  if (!::isatty(STDERR_FILENO)) std::fprintf(stderr, "tarvolin: %s\n", message.c_str());
}

void SharedFileLock::SetWaitForTesting(std::chrono::milliseconds wait) { waitForTesting.store(wait.count()); }

std::chrono::milliseconds SharedFileLock::Wait() {
  auto limit = waitForTesting.load();
  // Zero or a negative value counts as no override.
  return limit > 0 ? std::chrono::milliseconds(limit) : LockWait;
}

std::string SharedFileLock::BusyMessage(const fs::path& file) {
  // The seconds are cut, not rounded: 3000 ms gives "3.000000" and then "3.0", 250 ms gives "0.2".
  return "Another instance of the application has held " + file.string() + ".lock for more than " +
         std::to_string(Wait().count() / 1000.0).substr(0, 3) + " seconds; " + file.string() + " was not changed.";
}

SharedFileLock::SharedFileLock(const fs::path& file, std::chrono::milliseconds wait) {
  const fs::path path(file.string() + ".lock");
  int fd;
  // O_CLOEXEC matters for the lock's lifetime: a program started by this process would otherwise
  // inherit the descriptor and keep the lock after it is closed here.
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return;  // the folder is gone: the change itself fails and says so
    StorageWarnings::Report("The lock file " + path.string() + " can't be opened (" +
                            (error == ELOOP ? std::string("it is a symbolic link, which is not followed") : Reason(error)) +
                            "); " + file.string() + " is changed without it.");
    return;
  }
  struct stat status {};
  // Checks the descriptor, not the path, so the file examined is the very one that gets locked.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    StorageWarnings::Report("The lock file " + path.string() +
                            " is not a plain file of this user; " + file.string() + " is changed without it.");
    return;
  }
  // The steady clock keeps the wait bounded when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    // flock has no timeout, hence the non-blocking attempts in a loop. The lock belongs to the
    // open file, not the process, so a second SharedFileLock on the same file in this process has
    // to wait too.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    int error = errno;
    if (error == EINTR) continue;
    // Checked after an attempt, so a wait of zero still tries once.
    if (error == EWOULDBLOCK && std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      busy_ = true;
      return;
    }
    if (error != EWOULDBLOCK) {
      ::close(fd);
      StorageWarnings::Report("The lock file " + path.string() + " can't be locked (" + Reason(error) + "); " +
                              file.string() + " is changed without it.");
      return;
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a short hold costs little delay and a
    // long one few wakeups.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

SharedFileLock::~SharedFileLock() {
  // The lock file stays on disk. Deleting it would let one instance hold the old file while
  // another locks a new one of the same name.
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void ChangeSharedFile(const fs::path& file,
                      const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change,
                      std::chrono::milliseconds wait) {
  std::error_code ignored;
  // Must come before the lock, whose file lies in the same folder. An error is ignored here
  // because the write then fails and reports it.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ignored);
  SharedFileLock locked(file, wait);
  // A change function must not call ChangeSharedFile for the same file: the inner call would wait
  // for the outer lock and end here.
  if (locked.Busy()) throw StoreBusyException(SharedFileLock::BusyMessage(file));
  std::optional<std::string> onDisk;
  try {
    // Only a missing file becomes an empty optional. Other read errors leave the function, so an
    // unreadable file is not mistaken for a new one and overwritten.
    onDisk = detail::ReadWholeFile(file);
  } catch (const FileNotFoundException&) {
  }
  auto bytes = change(onDisk);
  if (!bytes) return;
  FileSystemFaults::Check(FileOperation::Write, file.string());
  detail::WriteFileAtomically(file, *bytes);
}

fs::path KeepDamagedAside(const fs::path& file) {
  // Tries "x.corrupt", then "x.corrupt.2", "x.corrupt.3" and so on. A taken name shows as
  // AlreadyExists from the rename itself, and at the candidate limit that error goes to the
  // caller.
  for (int n = 1;; ++n) {
    fs::path aside(file.string() + ".corrupt" + (n == 1 ? std::string() : "." + std::to_string(n)));
    try {
      detail::RenameItem(file, aside, false);
      return aside;
    } catch (const IOException& error) {
      if (error.HResult() != hresult::AlreadyExists || n >= kMaxUniqueCandidates) throw;
    }
  }
}

}  // namespace tarvolin::platform::storage
