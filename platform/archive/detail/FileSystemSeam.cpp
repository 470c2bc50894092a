/*
 * Writes go straight to the system call while no replacement is set: an atomic flag per seam keeps
 * that path off the mutex, which guards both function pointers.
 */
#include "platform/archive/detail/FileSystemSeam.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tarvolin::platform::archive::detail {

namespace {
std::mutex seamMutex;
std::shared_ptr<PwriteFunction> seam;
std::atomic<bool> seamSet{false};
std::shared_ptr<WriteFunction> writeSeam;
std::atomic<bool> writeSeamSet{false};
}  // namespace

void SetPwriteForTesting(PwriteFunction function) {
  std::lock_guard lock(seamMutex);
  seam = function ? std::make_shared<PwriteFunction>(std::move(function)) : nullptr;
  seamSet.store(seam != nullptr);
}

ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  // Relaxed is enough, since the flag only says whether to look; the pointer is read under the
  // mutex.
  if (seamSet.load(std::memory_order_relaxed)) {
    // This copy keeps the function alive if it is replaced mid-call, so the call can run unlocked.
    std::shared_ptr<PwriteFunction> current;
    {
      std::lock_guard lock(seamMutex);
      current = seam;
    }
    if (current) return (*current)(fd, data, size, offset);
  }
  return ::pwrite(fd, data, size, offset);
}

void SetWriteForTesting(WriteFunction function) {
  std::lock_guard lock(seamMutex);
  writeSeam = function ? std::make_shared<WriteFunction>(std::move(function)) : nullptr;
  writeSeamSet.store(writeSeam != nullptr);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
  if (writeSeamSet.load(std::memory_order_relaxed)) {
    std::shared_ptr<WriteFunction> current;
    {
      std::lock_guard lock(seamMutex);
      current = writeSeam;
    }
    // Null when the seam was cleared after the flag was read; write(2) then serves.
    if (current) return (*current)(fd, data, size);
  }
  return ::write(fd, data, size);
}

bool AnySeamSetForTesting() { return seamSet.load() || writeSeamSet.load(); }

}  // namespace tarvolin::platform::archive::detail
