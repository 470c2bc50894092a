/*
 * Checks a dispatcher's queue, its pumps and the timer that ticks through it, with the test's own
 * thread as the owner that UiThreadScope sets up. Posted work waits until that thread pumps it
 * with RunPending, RunUntil or Run, so a test can queue first, see that nothing has run, and then
 * pump. Timer tests move time with the scope's Advance instead of sleeping. The unhandled-error
 * handler and the idle hook capture test locals by reference, so they are reset to nullptr before
 * those locals go away.
 */
#include "platform/async/Dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/DispatcherTimer.h"
#include "platform/async/Tasks.h"
#include "platform/async/detail/DispatcherSeam.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;
using namespace std::chrono_literals;

namespace {
// Constructions minus destructions: as a local of a coroutine it shows whether the frame still
// exists. A plain int is enough, as the test using it creates and destroys the frame on one
// thread.
struct Counted {
  static inline int live = 0;
  Counted() { ++live; }
  ~Counted() { --live; }
};
}  // namespace

TEST(DispatcherTests, WorkRunsOnTheOwnerThreadInPostingOrder) {
  UiThreadScope ui;
  std::vector<int> order;
  std::thread other([&] {
    EXPECT_FALSE(ui.dispatcher->HasThreadAccess());
    for (int i = 0; i < 3; ++i) ui.dispatcher->Post([&, i] { order.push_back(i); });
  });
  // Joining first fixes the order: 0, 1 and 2 are queued before the item that adds 3.
  other.join();
  ui.dispatcher->Post([&] {
    order.push_back(3);
    ui.dispatcher->Post([&] { order.push_back(4); });
  });
  EXPECT_TRUE(order.empty());
  // Five, not four: the item posted while the queue drains runs in the same call.
  EXPECT_EQ(ui.dispatcher->RunPending(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(ui.dispatcher->HasThreadAccess());
  EXPECT_EQ(Dispatcher::ForCurrentThread(), ui.dispatcher);
}

TEST(DispatcherTests, RunAsyncCompletesAfterTheWorkAndCarriesItsFailure) {
  UiThreadScope ui;
  bool ran = false;
  auto task = ui.dispatcher->RunAsync([&] { ran = true; });
  EXPECT_FALSE(task.IsCompleted());
  ui.dispatcher->RunUntil(task);
  EXPECT_TRUE(ran);
  auto failing = ui.dispatcher->RunAsync([] { throw IOException("x"); });
  // RunUntil passes on the task's outcome, so an exception thrown inside the work surfaces in the
  // code that pumps.
  EXPECT_THROW(ui.dispatcher->RunUntil(failing), IOException);
}

TEST(DispatcherTests, RunUntilWaitsForWorkPostedFromOtherThreads) {
  UiThreadScope ui;
  auto taskBody = [&]() -> Task<int> {
    int sum = 0;
    for (int i = 0; i < 20; ++i) {
      auto giving = async::Run([i] { return i; });
      sum += co_await giving;
    }
    EXPECT_TRUE(ui.dispatcher->HasThreadAccess());
    co_return sum;
  };
  auto task = taskBody();
  // 0 + 1 + ... + 19 = 190. The work runs on the pool, so a resumption may be posted while the
  // pump is already waiting.
  EXPECT_EQ(ui.dispatcher->RunUntil(task), 190);
}

TEST(DispatcherTests, RunUntilGivesUpInsteadOfHangingOnATaskNothingCompletes) {
  UiThreadScope ui;
  TaskCompletionSource<> never;
  EXPECT_THROW(ui.dispatcher->RunUntil(never.GetTask(), 1ms), TimeoutException);
}

TEST(DispatcherTests, RunEndsOnShutdownFromAnotherThread) {
  UiThreadScope ui;
  int ran = 0;
  ui.dispatcher->Post([&] { ++ran; });
  // The shutdown is itself queued work, so Run is ended from inside one of its items. It stands
  // behind the item posted above, which is why that one has surely run.
  std::thread stopper([&] { ui.dispatcher->RunAsync([&] { ui.dispatcher->Shutdown(); }).Wait(); });
  ui.dispatcher->Run();
  stopper.join();
  EXPECT_EQ(ran, 1);
}

TEST(DispatcherTests, RunUntilSeesACompletionArrivingJustAsItFindsTheQueueEmpty) {
  UiThreadScope ui;
  TaskCompletionSource<int> source;
  // The completion lands in the one moment between finding nothing queued and starting to wait.
  detail::SetDispatcherIdleHookForTesting([&] {
    // Joined inside the hook, so the result is set before the pump goes on to its wait.
    std::thread([&] { source.TrySetResult(5); }).join();
  });
  int result = 0;
  // A lost wake-up would leave the pump asleep until its watchdog, and then return normally: the
  // time it took is what tells (with the completion seen, it returns at once).
  const auto watchdog = 20s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(result = ui.dispatcher->RunUntil(source.GetTask(), watchdog));
  const auto took = std::chrono::steady_clock::now() - started;
  detail::SetDispatcherIdleHookForTesting(nullptr);
  EXPECT_EQ(result, 5);
  // Ten seconds leaves room for a slow machine and is still well short of the 20 that a missed
  // completion would take.
  EXPECT_LT(took, watchdog / 2) << "the completion was missed and the pump slept until its watchdog";
}

TEST(DispatcherTests, FailingWorkGoesToTheUnhandledErrorHandlerAndTheLoopGoesOn) {
  UiThreadScope ui;
  std::vector<std::string> reported;
  SetUnhandledErrorHandler([&](std::exception_ptr error) { reported.push_back(MessageOf(error)); });
  int ran = 0;
  ui.dispatcher->Post([] { throw IOException("Loaded handler failed"); });
  ui.dispatcher->Post([&] { ++ran; });
  EXPECT_NO_THROW(ui.dispatcher->RunPending());
  ui.dispatcher->Post([] { throw FormatException("second"); });
  // Queued behind the failing item, so Run can return normally only if the loop outlived that
  // failure.
  ui.dispatcher->Post([&] { ui.dispatcher->Shutdown(); });
  EXPECT_NO_THROW(ui.dispatcher->Run());
  SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(reported, (std::vector<std::string>{"Loaded handler failed", "second"}));
}

TEST(DispatcherTests, ACoroutineWhoseResumptionCanNeverRunFailsAsABrokenPromiseAndIsFreed) {
  // Both orders must end alike: the resumption is already queued when the shutdown comes, or it
  // arrives afterwards.
  for (bool postAfterShutdown : {false, true}) {
    SCOPED_TRACE(postAfterShutdown ? "posted after shutdown" : "queued at shutdown");
    UiThreadScope ui;
    TaskCompletionSource<> gate;
    bool resumed = false;
    auto body = [&]() -> Task<> {
      Counted local;
      co_await gate.GetTask();  // resumes on this dispatcher
      resumed = true;
    };
    auto task = body();
    // The body has run inline as far as its await, so the local already exists.
    EXPECT_EQ(Counted::live, 1);
    if (postAfterShutdown) {
      ui.dispatcher->Shutdown();
      gate.SetResult();
    } else {
      gate.SetResult();
      ui.dispatcher->Shutdown();
    }
    EXPECT_FALSE(resumed);
    // The frame is destroyed although the body never got past its await; otherwise the local would
    // still count as live.
    EXPECT_EQ(Counted::live, 0);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Get(), BrokenPromiseException);
  }
}

TEST(DispatcherTimerTests, TicksOncePerIntervalWhileEnabled) {
  UiThreadScope ui;
  DispatcherTimer timer;
  timer.SetInterval(2s);
  int ticks = 0;
  timer.Tick.Add([&] { ++ticks; });
  timer.Start();
  ui.Advance(1s);
  EXPECT_EQ(ticks, 0);
  ui.Advance(1s);
  EXPECT_EQ(ticks, 1);
  ui.Advance(2s);
  ui.Advance(2s);
  // Six seconds have passed in all, with ticks due at 2s, 4s and 6s.
  EXPECT_EQ(ticks, 3);
  timer.Stop();
  ui.Advance(10s);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.IsEnabled());
}

TEST(DispatcherTimerTests, StoppingInsideTickPreventsLaterTicksAndStartRestartsTheInterval) {
  UiThreadScope ui;
  DispatcherTimer timer;
  timer.SetInterval(2s);
  int ticks = 0;
  timer.Tick.Add([&] {
    ++ticks;
    timer.Stop();
  });
  timer.Start();
  ui.Advance(1s);
  timer.Start();  // the interval starts over
  ui.Advance(1s);
  // Two seconds after the first Start but only one after the second: the first interval no longer
  // counts, and the tick comes at 3s.
  EXPECT_EQ(ticks, 0);
  ui.Advance(1s);
  EXPECT_EQ(ticks, 1);
  // Long enough for five more intervals, had the Stop inside the handler not taken hold.
  ui.Advance(10s);
  EXPECT_EQ(ticks, 1);
}

TEST(DispatcherTimerTests, ADestroyedTimerNeverTicks) {
  UiThreadScope ui;
  int ticks = 0;
  {
    // Still enabled when the block ends, so its destruction alone keeps the tick due at 1s from
    // running.
    DispatcherTimer timer;
    timer.SetInterval(1s);
    timer.Tick.Add([&] { ++ticks; });
    timer.Start();
  }
  ui.Advance(5s);
  EXPECT_EQ(ticks, 0);
}

TEST(DispatcherTests, TheWakeHandlerRunsOnThePostingThreadOnceTheWorkIsQueued) {
  UiThreadScope ui;
  std::vector<bool> pendingWhenWoken;
  std::vector<std::thread::id> wokenOn;
  ui.dispatcher->SetWakeHandler([&] {
    // Read inside the handler: true here shows that the item was queued before the wake, so a
    // woken loop would find it.
    pendingWhenWoken.push_back(ui.dispatcher->HasPending());
    wokenOn.push_back(std::this_thread::get_id());
  });
  std::thread::id poster;
  std::thread other([&] {
    poster = std::this_thread::get_id();
    ui.dispatcher->Post([] {});
  });
  other.join();
  EXPECT_EQ(pendingWhenWoken, std::vector<bool>{true});
  EXPECT_EQ(wokenOn, std::vector<std::thread::id>{poster});
  ui.dispatcher->RunPending();
  EXPECT_FALSE(ui.dispatcher->HasPending());

  ui.dispatcher->SetWakeHandler(nullptr);
  ui.dispatcher->Post([] {});
  EXPECT_EQ(wokenOn.size(), 1u);
  ui.dispatcher->Shutdown();
  // Installed after the shutdown, so that a wake for the refused item would be counted.
  ui.dispatcher->SetWakeHandler([&] { wokenOn.push_back({}); });
  ui.dispatcher->Post([] {});
  EXPECT_EQ(wokenOn.size(), 1u) << "work refused after shutdown wakes nobody";
}
