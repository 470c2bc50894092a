// Proof of holding an AsyncLock. Disposing it releases the lock exactly once, however often and from
// however many threads it is disposed; destroying it disposes it, so a releaser that goes out of scope
// (also by an exception) never leaves its lock held. Only AsyncLock creates releasers.
#pragma once

#include <memory>
#include <mutex>

#include "foundation/threading/AsyncSemaphore.h"
#include "platform/core/IDisposable.h"

namespace tarvolin::foundation {

class AsyncLockReleaser final : public platform::IDisposable {
 public:
  explicit AsyncLockReleaser(std::shared_ptr<AsyncSemaphore> semaphore);
  ~AsyncLockReleaser() override;
  AsyncLockReleaser(const AsyncLockReleaser&) = delete;
  AsyncLockReleaser& operator=(const AsyncLockReleaser&) = delete;

  /// Releases the lock the first time; later calls do nothing. Safe to call concurrently. The next
  /// waiter of the lock may continue on the calling thread before Dispose returns.
  void Dispose() override;

 private:
  std::mutex disposeLocker_;
  std::shared_ptr<AsyncSemaphore> semaphoreForReleasing_;
};

}  // namespace tarvolin::foundation
