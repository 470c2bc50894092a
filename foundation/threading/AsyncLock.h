// Asynchronous mutual exclusion: LockAsync is awaited instead of blocking a thread, and the lock passes
// to waiters in the order they asked. It is not re-entrant: a holder that asks again waits for itself.
//
//   auto releaser = co_await lock.LockAsync();
//   ... guarded work ...
//   releaser->Dispose();   // or let the releaser go out of scope
//
// Releasers keep the lock's semaphore alive, so a lock may be dropped (say, from a per-file map) while
// it is held without harm.
#pragma once

#include <memory>

#include "foundation/threading/AsyncLockReleaser.h"
#include "foundation/threading/AsyncSemaphore.h"
#include "platform/async/Task.h"

namespace tarvolin::foundation {

class AsyncLock {
 public:
  AsyncLock();
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  /// A releaser once the lock is held. When the lock is free the task is already complete on return;
  /// otherwise it completes on the thread whose Dispose hands the lock over (an awaiter then resumes
  /// on its own captured context, as every await does). Callable from any thread.
  platform::async::Task<std::shared_ptr<AsyncLockReleaser>> LockAsync();

 private:
  std::shared_ptr<AsyncSemaphore> m_semaphore;
};

}  // namespace tarvolin::foundation
