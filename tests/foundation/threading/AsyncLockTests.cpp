/*
 * Checks mutual exclusion for asynchronous code. LockAsync returns a task for a shared releaser,
 * and the lock passes to the next in line when that releaser is disposed or its last handle goes
 * away. Some tests look at task completion directly; others run coroutines that keep the releaser
 * as a local across an await, so leaving the coroutine frees the lock. Tests with a UI-thread
 * scope have to pump its dispatcher, or the resumed coroutines would not run.
 */
#include "foundation/threading/AsyncLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;

namespace {

// Holds the lock across an await, so another holder could only slip in if exclusion were broken.
Task<> GuardedStep(AsyncLock& lock, Task<> gate, std::vector<int>& log, int id) {
  // Taken before the first await, so the check after it can tell whether the wait for the lock
  // came back to the starting thread.
  const auto uiThread = std::this_thread::get_id();
  auto releaser = co_await lock.LockAsync();
  EXPECT_EQ(std::this_thread::get_id(), uiThread);
  log.push_back(id);
  co_await gate;
  // A negated id marks the end of a turn. Exclusive turns log 1, -1, 2, -2, while an overlap would
  // put 2 before -1.
  log.push_back(-id);
}

// The exception leaves while the releaser is in scope. Unwinding drops that handle, and the
// returned task carries the error.
Task<> FailsWhileHolding(AsyncLock& lock) {
  auto releaser = co_await lock.LockAsync();
  throw std::runtime_error("guarded work failed");
}

Task<> IncrementMany(AsyncLock& lock, int& counter, int times) {
  for (int i = 0; i < times; ++i) {
    auto releaser = co_await lock.LockAsync().ConfigureAwait(false);
    // The thread hop between this read and the write below leaves room for a clash: two
    // overlapping holders could both read 10 and both write 11, losing an increment.
    int value = counter;
    co_await ResumeOnThreadPool();
    counter = value + 1;
  }
}

}  // namespace

TEST(AsyncLockTests, AFreeLockIsTakenBeforeLockAsyncReturns) {
  AsyncLock lock;
  auto first = lock.LockAsync();
  EXPECT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_NE(first.Get(), nullptr);
}

TEST(AsyncLockTests, ASecondHolderWaitsUntilTheFirstReleaserIsDisposed) {
  AsyncLock lock;
  auto first = lock.LockAsync().Get();
  auto second = lock.LockAsync();
  EXPECT_FALSE(second.IsCompleted());
  // Dispose completes the next waiter before it returns, so the check below needs no wait.
  first->Dispose();
  EXPECT_TRUE(second.IsCompletedSuccessfully());
}

TEST(AsyncLockTests, DisposingAReleaserTwiceReleasesOnce) {
  AsyncLock lock;
  auto first = lock.LockAsync().Get();
  auto second = lock.LockAsync();
  auto third = lock.LockAsync();
  first->Dispose();
  // If this call counted as well, the third holder would get in while the second still has the
  // lock.
  first->Dispose();
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_FALSE(third.IsCompleted()) << "the third holder must still wait for the second";
  second.Get()->Dispose();
  EXPECT_TRUE(third.IsCompleted());
}

TEST(AsyncLockTests, ConcurrentDisposalsOfOneReleaserReleaseOnce) {
  for (int round = 0; round < 200; ++round) {
    AsyncLock lock;
    auto first = lock.LockAsync().Get();
    auto second = lock.LockAsync();
    auto third = lock.LockAsync();
    std::vector<std::thread> threads;
    // Four threads race to dispose the same releaser, and just one call may count. Repeating with
    // a new lock each round gives the race many chances to go wrong.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { first->Dispose(); });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(second.IsCompleted());
    ASSERT_FALSE(third.IsCompleted()) << "round " << round;
    second.Get()->Dispose();
    ASSERT_TRUE(third.IsCompleted());
  }
}

TEST(AsyncLockTests, DroppingTheLastReleaserHandleReleasesTheLock) {
  AsyncLock lock;
  // The task is a temporary that ends with this statement, so resetting this handle destroys the
  // releaser itself.
  std::shared_ptr<AsyncLockReleaser> first = lock.LockAsync().Get();
  auto second = lock.LockAsync();
  first.reset();
  EXPECT_TRUE(second.IsCompleted());
}

TEST(AsyncLockTests, HoldersRunOneAtATimeInArrivalOrderAndResumeOnTheUiThread) {
  UiThreadScope ui;
  AsyncLock lock;
  std::vector<int> log;
  TaskCompletionSource<> gate1, gate2, gate3;
  auto a = GuardedStep(lock, gate1.GetTask(), log, 1);
  auto b = GuardedStep(lock, gate2.GetTask(), log, 2);
  auto c = GuardedStep(lock, gate3.GetTask(), log, 3);
  // Pumping here gives a wrongly admitted second or third holder the chance to show up in the log.
  ui.dispatcher->RunPending();
  EXPECT_EQ(log, (std::vector<int>{1}));

  // Open the later gates first: the order must still follow the order of asking.
  gate3.SetResult();
  gate2.SetResult();
  ui.dispatcher->RunPending();
  EXPECT_EQ(log, (std::vector<int>{1}));
  gate1.SetResult();
  // Each finished coroutine drops its releaser and wakes the next, whose gate is already open. The
  // third gate opened first, yet 3 is logged last.
  ui.dispatcher->RunUntil(WhenAll(std::vector<Task<>>{a, b, c}));
  EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2, 3, -3}));
}

TEST(AsyncLockTests, AFailureInsideTheGuardedSectionStillReleasesTheLock) {
  UiThreadScope ui;
  AsyncLock lock;
  auto failed = FailsWhileHolding(lock);
  EXPECT_THROW(ui.dispatcher->RunUntil(failed), std::runtime_error);
  // A free lock is granted at once, so a completed task proves that the exception released it.
  EXPECT_TRUE(lock.LockAsync().IsCompleted());
}

TEST(AsyncLockTests, AHeldReleaserMayOutliveItsLockAndStillHandsItOnOnce) {
  std::shared_ptr<AsyncLockReleaser> releaser;
  Task<std::shared_ptr<AsyncLockReleaser>> second, third;
  {
    AsyncLock lock;
    releaser = lock.LockAsync().Get();
    second = lock.LockAsync();
    third = lock.LockAsync();
  }
  // The lock is gone; its releasers and waiters still share its semaphore (a release into freed
  // memory would also be reported by AddressSanitizer in the sanitizer build).
  EXPECT_FALSE(second.IsCompleted());
  releaser->Dispose();
  ASSERT_TRUE(second.IsCompleted());
  releaser->Dispose();
  // Destroying the releaser after two Dispose calls is one more occasion to release, and it must
  // not count either.
  releaser.reset();
  EXPECT_FALSE(third.IsCompleted()) << "a second release of one releaser let another holder in";
  second.Get()->Dispose();
  ASSERT_TRUE(third.IsCompleted());
  third.Get()->Dispose();
}

TEST(AsyncLockTests, ExcludesHoldersRunningOnPoolThreads) {
  AsyncLock lock;
  int counter = 0;  // deliberately not atomic: the lock alone must order the accesses
  std::vector<Task<>> workers;
  // The lock and the counter are captured by reference, so all workers have to finish before this
  // test returns. Eight workers with 500 increments each must give 4000; a lost update would give
  // less.
  for (int i = 0; i < 8; ++i) workers.push_back(tarvolin::platform::async::Run([&] { return IncrementMany(lock, counter, 500); }));
  WhenAll(workers).Get();
  EXPECT_EQ(counter, 8 * 500);
}
