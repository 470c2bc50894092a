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
}  // namespace

void SetPwriteForTesting(PwriteFunction function) {
  std::lock_guard lock(seamMutex);
  seam = function ? std::make_shared<PwriteFunction>(std::move(function)) : nullptr;
  seamSet.store(seam != nullptr);
}

ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  if (seamSet.load(std::memory_order_relaxed)) {
    std::shared_ptr<PwriteFunction> current;
    {
      std::lock_guard lock(seamMutex);
      current = seam;
    }
    if (current) return (*current)(fd, data, size, offset);
  }
  return ::pwrite(fd, data, size, offset);
}

}  // namespace tarvolin::platform::archive::detail
