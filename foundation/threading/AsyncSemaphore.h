// A counting semaphore that is awaited instead of blocking a thread. Waiters are served strictly in the
// order of their WaitAsync calls; a Release without a waiter adds a unit (there is no upper bound).
// It knows nothing of cancellation: a pending wait stays pending until a Release hands it a unit.
#pragma once

#include <deque>
#include <mutex>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation {

class AsyncSemaphore {
 public:
  /// Throws ArgumentOutOfRangeException naming "initialCount" when `initialCount` is negative.
  explicit AsyncSemaphore(int initialCount);
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  /// Takes a unit: an already completed task when one is free, else a task that completes when a
  /// Release hands this waiter a unit. Callable from any thread.
  platform::async::Task<> WaitAsync();

  /// Hands a unit to the oldest waiter, or adds one to the free count. The waiter is completed on the
  /// calling thread after the semaphore's lock is left, so its inline continuations run before
  /// Release returns. Callable from any thread.
  void Release();

  /// The number of free units (for diagnostics; it may change at once on other threads).
  int CurrentCount() const;

 private:
  mutable std::mutex mutex_;
  std::deque<platform::async::TaskCompletionSource<>> waiters_;
  int currentCount_;
};

}  // namespace tarvolin::foundation
