#include "foundation/threading/AsyncSemaphore.h"

#include <optional>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

namespace {
// One completed task for every wait that does not have to wait.
const platform::async::Task<>& Completed() {
  static const auto* completed = new platform::async::Task<>(platform::async::CompletedTask());
  return *completed;
}
}  // namespace

AsyncSemaphore::AsyncSemaphore(int initialCount) : currentCount_(0) {
  if (initialCount < 0) throw platform::ArgumentOutOfRangeException("initialCount");
  currentCount_ = initialCount;
}

platform::async::Task<> AsyncSemaphore::WaitAsync() {
  std::lock_guard lock(mutex_);
  if (currentCount_ > 0) {
    --currentCount_;
    return Completed();
  }
  platform::async::TaskCompletionSource<> waiter;
  waiters_.push_back(waiter);
  return waiter.GetTask();
}

void AsyncSemaphore::Release() {
  std::optional<platform::async::TaskCompletionSource<>> toRelease;
  {
    std::lock_guard lock(mutex_);
    if (!waiters_.empty()) {
      toRelease = std::move(waiters_.front());
      waiters_.pop_front();
    } else {
      ++currentCount_;
    }
  }
  // Outside the lock: the waiter's continuations may call back into this semaphore.
  if (toRelease) toRelease->TrySetResult();
}

int AsyncSemaphore::CurrentCount() const {
  std::lock_guard lock(mutex_);
  return currentCount_;
}

}  // namespace tarvolin::foundation
