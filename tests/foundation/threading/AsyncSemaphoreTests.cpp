/*
 * Checks a counting semaphore whose waits are tasks. WaitAsync takes a free unit at once or joins
 * a queue; Release hands a unit to the oldest waiter or, when nobody waits, raises the count. A
 * release completes its waiter before returning, so the tests can check task state right after it
 * without pausing. The last test puts eight threads on two units to see that the limit and the
 * final count hold.
 */
#include "foundation/threading/AsyncSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;

TEST(AsyncSemaphoreTests, ANegativeInitialCountIsRejectedNamingTheParameter) {
  try {
    AsyncSemaphore semaphore(-1);
    // Reached only when the constructor accepts -1.
    FAIL() << "expected ArgumentOutOfRangeException";
  } catch (const ArgumentOutOfRangeException& error) {
    EXPECT_EQ(error.ParamName(), "initialCount");
  }
}

TEST(AsyncSemaphoreTests, WaitsCompleteAtOnceWhileUnitsAreFree) {
  AsyncSemaphore semaphore(2);
  EXPECT_TRUE(semaphore.WaitAsync().IsCompletedSuccessfully());
  EXPECT_TRUE(semaphore.WaitAsync().IsCompletedSuccessfully());
  EXPECT_EQ(semaphore.CurrentCount(), 0);
  // The two units are taken, so the third wait is queued.
  EXPECT_FALSE(semaphore.WaitAsync().IsCompleted());
}

TEST(AsyncSemaphoreTests, WaitersAreServedInCallOrderOneReleaseEach) {
  AsyncSemaphore semaphore(0);
  std::vector<Task<>> waits;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    waits.push_back(semaphore.WaitAsync());
    // The callback runs when its wait completes, so the list records who was served first. The
    // index is copied because the loop variable moves on.
    waits.back().State()->OnCompleted([&order, i] { order.push_back(i); });
  }
  for (auto& wait : waits) EXPECT_FALSE(wait.IsCompleted());

  for (int released = 1; released <= 3; ++released) {
    semaphore.Release();
    // After release 2, for example, waits 0 and 1 are complete and wait 2 is not.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(waits[i].IsCompleted(), i < released) << "after release " << released;
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // Each release went straight to a waiter, so no unit is left over.
  EXPECT_EQ(semaphore.CurrentCount(), 0);
}

TEST(AsyncSemaphoreTests, AReleaseWithoutWaiterAddsAUnitBeyondTheInitialCount) {
  AsyncSemaphore semaphore(1);
  // The initial count is no upper limit: the count goes from 1 to 2, two waits pass and the third
  // blocks.
  semaphore.Release();
  EXPECT_TRUE(semaphore.WaitAsync().IsCompleted());
  EXPECT_TRUE(semaphore.WaitAsync().IsCompleted());
  EXPECT_FALSE(semaphore.WaitAsync().IsCompleted());
}

TEST(AsyncSemaphoreTests, AWaiterCompletesOnTheReleasingThreadBeforeReleaseReturns) {
  AsyncSemaphore semaphore(0);
  auto wait = semaphore.WaitAsync();
  std::thread::id completedOn;
  wait.State()->OnCompleted([&] { completedOn = std::this_thread::get_id(); });
  std::thread releaser([&] {
    semaphore.Release();
    // Had the completion moved to another thread, the recorded id would differ from this one or
    // still be empty.
    EXPECT_EQ(completedOn, std::this_thread::get_id());
  });
  releaser.join();
  EXPECT_TRUE(wait.IsCompleted());
}

TEST(AsyncSemaphoreTests, AContinuationMayReleaseAgainFromInsideRelease) {
  // A waiter's inline continuation that releases again must not deadlock on the semaphore's lock.
  AsyncSemaphore semaphore(0);
  auto first = semaphore.WaitAsync();
  auto second = semaphore.WaitAsync();
  // The outer release completes the first wait, whose callback releases again and completes the
  // second, so one outer call serves both.
  first.State()->OnCompleted([&] { semaphore.Release(); });
  semaphore.Release();
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
}

TEST(AsyncSemaphoreTests, UnitsAreNeitherLostNorDuplicatedUnderContention) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  AsyncSemaphore semaphore(2);
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        semaphore.WaitAsync().Wait();
        int now = ++inside;
        int seen = maxInside.load();
        // A failed exchange reloads the seen value, so the loop ends once another thread has
        // recorded a maximum at least as high.
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        // Counted out before the unit goes back. In the other order a new holder could enter while
        // this one still counts, showing a false 3.
        --inside;
        semaphore.Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(maxInside.load(), 2);
  // All 16,000 waits were matched by a release, so the count is back at 2.
  EXPECT_EQ(semaphore.CurrentCount(), 2);
}
