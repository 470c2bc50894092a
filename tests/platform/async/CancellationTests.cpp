/*
 * Covers cancellation tokens and the tasks that obey them. The first tests cancel a source
 * directly and watch when callbacks run, how unregistering behaves against a running callback, and
 * what a throwing callback does to the rest. The later ones cancel delays, queued work and an
 * awaiting coroutine. Where time matters, a UiThreadScope supplies a clock that the test advances
 * itself, so nothing really waits for seconds.
 */
#include "platform/async/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;

TEST(CancellationTests, CancellingRunsRegisteredCallbacksOnceAndLaterRegistrationsAtOnce) {
  CancellationTokenSource source;
  auto token = source.Token();
  int calls = 0;
  auto first = token.Register([&] { ++calls; });
  // Adds 100, so a run after its removal would show plainly in the count.
  auto removed = token.Register([&] { calls += 100; });
  EXPECT_TRUE(removed.Unregister());
  EXPECT_FALSE(token.IsCancellationRequested());
  source.Cancel();
  source.Cancel();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(token.IsCancellationRequested());
  EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCanceledException);
  auto late = token.Register([&] { calls += 10; });
  // The late callback ran inside Register itself: 1 from the first plus 10.
  EXPECT_EQ(calls, 11);
}

TEST(CancellationTests, TheNoneTokenIsNeverCancelled) {
  CancellationToken none;
  EXPECT_FALSE(none.CanBeCanceled());
  EXPECT_FALSE(none.IsCancellationRequested());
  bool called = false;
  auto registration = none.Register([&] { called = true; });
  EXPECT_FALSE(called);
}

TEST(CancellationTests, UnregisteringWaitsForACallbackRunningOnAnotherThread) {
  CancellationTokenSource source;
  std::promise<void> entered, release;
  auto releaseSignal = release.get_future().share();
  std::atomic<bool> finished{false};
  auto registration = source.Token().Register([&] {
    entered.set_value();
    releaseSignal.wait();
    finished = true;
  });
  std::thread canceller([&] { source.Cancel(); });
  // The callback must already be running; otherwise Unregister could simply remove it, and
  // finished would stay false.
  entered.get_future().wait();
  std::promise<void> unregisterStarted;
  std::thread unregistering([&] {
    unregisterStarted.set_value();
    registration.Unregister();
    // Checked on the unregistering thread right after Unregister returns, which is the moment a
    // caller may free what the callback uses.
    EXPECT_TRUE(finished.load());
  });
  // Shows only that the thread is about to unregister. If the callback finishes before that call,
  // the check still holds, so this timing can't cause a false failure.
  unregisterStarted.get_future().wait();
  release.set_value();
  canceller.join();
  unregistering.join();
}

TEST(CancellationTests, UnregisteringReleasesTheCallbackOutsideTheTokensLock) {
  CancellationTokenSource source;
  auto token = source.Token();
  // A capture that, like an operation's state, registers or asks the token as it is destroyed.
  struct UsesTokenWhenDestroyed {
    CancellationToken token;
    ~UsesTokenWhenDestroyed() {
      // Both calls go back into the token, so they would block if its lock were still held by the
      // thread destroying the capture.
      auto again = token.Register([] {});
      (void)token.IsCancellationRequested();
    }
  };
  // The callback holds the sole reference to the probe, so dropping the callback runs the
  // destructor.
  auto registration =
      token.Register([probe = std::make_shared<UsesTokenWhenDestroyed>(token)] {});
  EXPECT_TRUE(tarvolin::testing::FinishesWithin([&] { EXPECT_TRUE(registration.Unregister()); }))
      << "unregistering deadlocked destroying the callback under the token's lock";
}

// The exception reaches the caller of Cancel, but only after the other callback has had its turn.
TEST(CancellationTests, FailingCallbacksDoNotStopTheOthers) {
  CancellationTokenSource source;
  int calls = 0;
  auto a = source.Token().Register([&] { throw IOException("first"); });
  auto b = source.Token().Register([&] { ++calls; });
  EXPECT_THROW(source.Cancel(), IOException);
  EXPECT_EQ(calls, 1);
}

TEST(CancellationTests, DelayCompletesOnlyWhenTheClockReachesItsTime) {
  UiThreadScope ui;
  auto delay = Delay(std::chrono::seconds(2));
  // One millisecond short of the two seconds; the next step lands exactly on the due time, which
  // counts as reached.
  ui.Advance(std::chrono::milliseconds(1999));
  EXPECT_FALSE(delay.IsCompleted());
  ui.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(delay.IsCompletedSuccessfully());
  EXPECT_TRUE(Delay(std::chrono::seconds(0)).IsCompletedSuccessfully());
}

TEST(CancellationTests, DelayIsCanceledBeforeAndDuringTheWait) {
  UiThreadScope ui;
  CancellationTokenSource before;
  before.Cancel();
  EXPECT_TRUE(Delay(std::chrono::seconds(1), before.Token()).IsCanceled());

  CancellationTokenSource during;
  auto delay = Delay(std::chrono::seconds(10), during.Token());
  ui.Advance(std::chrono::seconds(1));
  during.Cancel();
  EXPECT_TRUE(delay.IsCanceled());
  // A cancelled delay must also take its timer off the clock, not leave it to fire nine seconds
  // later.
  EXPECT_EQ(ui.clock->PendingTimers(), 0u);
}

TEST(CancellationTests, CancelAfterCancelsOnTheClock) {
  UiThreadScope ui;
  CancellationTokenSource source;
  source.CancelAfter(std::chrono::seconds(5));
  ui.Advance(std::chrono::seconds(4));
  EXPECT_FALSE(source.IsCancellationRequested());
  ui.Advance(std::chrono::seconds(1));
  EXPECT_TRUE(source.IsCancellationRequested());
}

TEST(CancellationTests, RunWithACancelledTokenDoesNotRunTheWork) {
  CancellationTokenSource source;
  source.Cancel();
  bool ran = false;
  auto task = async::Run([&] { ran = true; }, source.Token());
  // Wait returns normally for a canceled task; the state is read from IsCanceled.
  task.Wait();
  EXPECT_TRUE(task.IsCanceled());
  EXPECT_FALSE(ran);
}

TEST(CancellationTests, AnAwaitedDelayCancelledMidWaitEndsTheCoroutineCanceled) {
  UiThreadScope ui;
  CancellationTokenSource source;
  bool after = false;
  // The captures live in the lambda object, not in the coroutine frame, so taskBody must outlive
  // the task.
  auto taskBody = [&]() -> Task<> {
    co_await Delay(std::chrono::minutes(1), source.Token());
    after = true;
  };
  auto task = taskBody();
  ui.Advance(std::chrono::seconds(30));
  source.Cancel();
  // Lets a resumption queued on the dispatcher run before the task's state is read.
  ui.dispatcher->RunPending();
  EXPECT_TRUE(task.IsCanceled());
  EXPECT_FALSE(after);
}
