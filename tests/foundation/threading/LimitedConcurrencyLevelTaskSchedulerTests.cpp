/*
 * Checks a scheduler that runs a limited number of work items at once. Work enters through Run,
 * which returns a task for the result, or as a bare ScheduledTask through QueueTask, and drain
 * loops take it from a queue in arrival order. A queued item can be listed or withdrawn until it
 * is taken, and can be run inline only from one of the same scheduler's drain threads. The failure
 * test swaps the process-wide error handler and has to reset it afterwards.
 */
#include "foundation/threading/LimitedConcurrencyLevelTaskScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;

TEST(LimitedConcurrencyLevelTaskSchedulerTests, ALevelBelowOneIsRejectedNamingTheParameter) {
  for (int level : {0, -3}) {
    try {
      LimitedConcurrencyLevelTaskScheduler scheduler(level);
      FAIL() << "expected ArgumentOutOfRangeException for " << level;
    } catch (const ArgumentOutOfRangeException& error) {
      EXPECT_EQ(error.ParamName(), "maxDegreeOfParallelism");
    }
  }
  EXPECT_EQ(LimitedConcurrencyLevelTaskScheduler(3).MaximumConcurrencyLevel(), 3);
}

TEST(LimitedConcurrencyLevelTaskSchedulerTests, NeverRunsMoreThanTheLimitAtOnceAndRunsEverything) {
  for (int limit : {1, 2, 4}) {
    SCOPED_TRACE(limit);
    LimitedConcurrencyLevelTaskScheduler scheduler(limit);
    std::atomic<int> inside{0}, maxInside{0}, done{0};
    std::vector<Task<int>> results;
    for (int i = 0; i < 64; ++i) {
      results.push_back(scheduler.Run([&, i] {
        int now = ++inside;
        int seen = maxInside.load();
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        // Yielding while counted as inside gives other drain threads time to overlap, so a breach
        // of the limit would show in the maximum.
        for (int spin = 0; spin < 20; ++spin) std::this_thread::yield();
        --inside;
        ++done;
        return i * i;
      }));
    }
    auto all = WhenAll(results).Get();
    EXPECT_EQ(done.load(), 64);
    // Only an upper bound can be checked, since how many items really overlap depends on thread
    // timing.
    EXPECT_LE(maxInside.load(), limit);
    // Results follow the order of the tasks and not the order of finishing: entry 3 is 9 whenever
    // its task ran.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(all[i], i * i);
  }
}

TEST(LimitedConcurrencyLevelTaskSchedulerTests, WithOneLevelTasksRunInArrivalOrder) {
  LimitedConcurrencyLevelTaskScheduler scheduler(1);
  std::vector<int> order;  // touched by one drain loop at a time only
  std::vector<Task<>> runs;
  for (int i = 0; i < 50; ++i) runs.push_back(scheduler.Run([&order, i] { order.push_back(i); }));
  WhenAll(runs).Get();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(LimitedConcurrencyLevelTaskSchedulerTests, QueuedTasksCanBeListedAndTakenBackBeforeTheyRun) {
  LimitedConcurrencyLevelTaskScheduler scheduler(1);
  TaskCompletionSource<> gate;
  // Occupies the single slot until the gate opens, so nothing queued behind it can run while the
  // queue is inspected.
  auto blocker = scheduler.Run([gate] { gate.GetTask().Wait(); });
  bool secondRan = false, thirdRan = false;
  auto second = std::make_shared<ScheduledTask>([&] { secondRan = true; });
  auto third = std::make_shared<ScheduledTask>([&] { thirdRan = true; });
  scheduler.QueueTask(second);
  scheduler.QueueTask(third);

  // The blocker may or may not have been taken out of the queue yet; the other two are still there.
  // Listing refuses while a drain thread holds the queue for a moment; ask again until it answers.
  std::vector<LimitedConcurrencyLevelTaskScheduler::TaskPointer> queued;
  for (int attempt = 0; attempt < 100000; ++attempt) {
    try {
      queued = scheduler.GetScheduledTasks();
      break;
    } catch (const tarvolin::platform::NotSupportedException&) {
      std::this_thread::yield();
    }
  }
  ASSERT_GE(queued.size(), 2u);
  // Counting from the back works whether the blocker is still listed, giving three entries, or
  // already taken, giving two.
  EXPECT_EQ(queued[queued.size() - 2], second);
  EXPECT_EQ(queued.back(), third);

  EXPECT_TRUE(scheduler.TryDequeue(second));
  EXPECT_FALSE(scheduler.TryDequeue(second));
  // Queued behind the third item. With one slot, its completion shows that the third has already
  // run, so the plain flags can be read afterwards.
  auto last = scheduler.Run([] {});
  gate.SetResult();
  last.Get();
  blocker.Get();
  EXPECT_FALSE(secondRan);
  EXPECT_TRUE(thirdRan);
}

TEST(LimitedConcurrencyLevelTaskSchedulerTests, InlineExecutionOnlyHappensOnItsOwnDrainThread) {
  LimitedConcurrencyLevelTaskScheduler scheduler(1);
  LimitedConcurrencyLevelTaskScheduler other(1);
  int ranInline = 0;
  auto task = std::make_shared<ScheduledTask>([&] { ++ranInline; });
  EXPECT_FALSE(scheduler.TryExecuteTaskInline(task, false)) << "not on a drain thread";

  // Being on a drain thread is not enough; it has to belong to the scheduler that is asked.
  auto fromOther = other.Run([&] { return scheduler.TryExecuteTaskInline(task, false); });
  EXPECT_FALSE(fromOther.Get()) << "another scheduler's drain thread";

  auto fromOwn = scheduler.Run([&] {
    // The first call runs the task on the spot. The second is refused because the task has already
    // run, so the counter stays at 1.
    bool first = scheduler.TryExecuteTaskInline(task, false);
    bool second = scheduler.TryExecuteTaskInline(task, false);
    return first && !second;
  });
  EXPECT_TRUE(fromOwn.Get()) << "runs once, and only once";
  EXPECT_EQ(ranInline, 1);
}

TEST(LimitedConcurrencyLevelTaskSchedulerTests, AFailingItemIsReportedAndTheQueueCarriesOn) {
  std::mutex mutex;
  std::vector<std::string> reported;
  SetUnhandledErrorHandler([&](std::exception_ptr error) {
    std::lock_guard lock(mutex);
    reported.push_back(MessageOf(error));
  });
  LimitedConcurrencyLevelTaskScheduler scheduler(1);
  // Queued bare, with no result task to carry the exception, so it goes to the handler.
  scheduler.QueueTask(std::make_shared<ScheduledTask>([] { throw std::runtime_error("item failed"); }));
  // Here the returned task carries the exception, and the handler must not see it as well.
  auto failed = scheduler.Run([]() -> int { throw IOException("read failed"); });
  auto after = scheduler.Run([] { return 5; });
  // With one slot, this result arrives only after both failing items have had their turn.
  EXPECT_EQ(after.Get(), 5);
  EXPECT_THROW(failed.Get(), IOException);
  // The handler refers to local variables, so it is reset before they go out of scope.
  SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"item failed"});
}
