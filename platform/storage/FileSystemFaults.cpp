/*
 * Holds one fault injector for the whole process and runs it when an operation checks in. The flag
 * mirrors whether an injector is set, so Check takes the mutex only when there may be one to run.
 */
#include "platform/storage/FileSystemFaults.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace tarvolin::platform::storage {

namespace {
std::atomic<bool> installed{false};
std::mutex injectorMutex;
std::shared_ptr<FaultInjector> current;
}  // namespace

void FileSystemFaults::SetForTesting(FaultInjector injector) {
  std::lock_guard lock(injectorMutex);
  // An empty function is stored as null, because calling an empty std::function would throw
  // bad_function_call.
  current = injector ? std::make_shared<FaultInjector>(std::move(injector)) : nullptr;
  installed.store(current != nullptr, std::memory_order_release);
}

void FileSystemFaults::Check(FileOperation operation, const std::string& path) {
  if (!installed.load(std::memory_order_acquire)) return;
  std::shared_ptr<FaultInjector> injector;
  {
    // Copying the pointer lets the injector run outside the lock: it may call SetForTesting itself
    // without deadlock, and it outlives its own removal.
    std::lock_guard lock(injectorMutex);
    injector = current;
  }
  if (injector) (*injector)(operation, path);
}

UnauthorizedAccessException FileSystemFaults::AccessDenied(const std::string& path) {
  return UnauthorizedAccessException("Access is denied: " + path);
}

IOException FileSystemFaults::DiskFull(const std::string& path) {
  return IOException("There is not enough space on the disk: " + path, hresult::DiskFull);
}

IOException FileSystemFaults::FileInUse(const std::string& path) {
  return IOException("The file is in use by another process: " + path, hresult::SharingViolation);
}

}  // namespace tarvolin::platform::storage
