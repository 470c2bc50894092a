/*
 * Builds the lock on a one-unit semaphore: whoever's wait completes owns the unit, and the
 * releaser made for it gives it back.
 */
#include "foundation/threading/AsyncLock.h"

#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation {

using platform::async::Task;
using platform::async::TaskCompletionSource;

AsyncLock::AsyncLock() : m_semaphore(std::make_shared<AsyncSemaphore>(1)) {}

Task<std::shared_ptr<AsyncLockReleaser>> AsyncLock::LockAsync() {
  auto wait = m_semaphore->WaitAsync();
  if (wait.IsCompleted()) return Task<std::shared_ptr<AsyncLockReleaser>>::FromResult(std::make_shared<AsyncLockReleaser>(m_semaphore));
  TaskCompletionSource<std::shared_ptr<AsyncLockReleaser>> source;
  // Runs on the thread that hands the lock over, inside its Release.
  wait.State()->OnCompleted([source, semaphore = m_semaphore] {
    // The unit already belongs to this waiter here; a releaser made before the wait completed
    // could give back a unit never taken.
    source.TrySetResult(std::make_shared<AsyncLockReleaser>(semaphore));
  });
  return source.GetTask();
}

}  // namespace tarvolin::foundation
