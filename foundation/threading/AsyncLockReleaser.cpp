#include "foundation/threading/AsyncLockReleaser.h"

#include <utility>

namespace tarvolin::foundation {

AsyncLockReleaser::AsyncLockReleaser(std::shared_ptr<AsyncSemaphore> semaphore)
    : semaphoreForReleasing_(std::move(semaphore)) {}

AsyncLockReleaser::~AsyncLockReleaser() { Dispose(); }

void AsyncLockReleaser::Dispose() {
  std::shared_ptr<AsyncSemaphore> semaphore;
  {
    std::lock_guard lock(disposeLocker_);
    semaphore = std::move(semaphoreForReleasing_);
    semaphoreForReleasing_.reset();
  }
  // Outside our own lock: Release may run the next holder's code inline, which may dispose us again.
  if (semaphore) semaphore->Release();
}

}  // namespace tarvolin::foundation
