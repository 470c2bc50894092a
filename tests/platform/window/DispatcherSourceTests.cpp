/*
 * Runs a dispatcher's queue and timers from a GLib main loop and checks wake-ups, thread, fairness
 * and error handling. In each test a UiThreadScope provides the dispatcher and a LoopScope a
 * private main context, and a DispatcherSource joins the two. Work posted to the dispatcher then
 * runs only while the test iterates that context. The source is declared last, so it is destroyed
 * while the dispatcher and the context still exist.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/window/DispatcherSource.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using tarvolin::platform::window::DispatcherSource;
using tarvolin::testing::UiThreadScope;
using namespace std::chrono_literals;

namespace {

// A main context of the test's own, iterated on the test thread. Iterations block until something
// wakes the context; a watchdog source ends a lost wake-up after 10 s instead of hanging.
class LoopScope {
 public:
  // Pushing makes this the thread's default context. The pop must happen on the same thread and
  // before the reference is given up.
  LoopScope() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~LoopScope() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* Context() const { return context_; }

  template <typename Done>
  bool IterateUntil(Done done) {
    bool expired = false;
    GSource* watchdog = g_timeout_source_new_seconds(10);
    g_source_set_callback(
        watchdog,
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(watchdog, context_);
    while (!done() && !expired) g_main_context_iteration(context_, TRUE);
    // Destroying a source that has already fired does no harm, because the reference from its
    // creation is still held; no check of expired is needed. It also ends the source's use of the
    // local flag.
    g_source_destroy(watchdog);
    g_source_unref(watchdog);
    return done();
  }

 private:
  GMainContext* context_;
};

}  // namespace

TEST(DispatcherSourceTests, WorkPostedFromAnotherThreadWakesTheSleepingLoop) {
  UiThreadScope ui;
  LoopScope loop;
  DispatcherSource source(ui.dispatcher, loop.Context());
  // The poster waits until the loop sleeps in poll() with nothing queued, then posts.
  static std::atomic<bool> polling;
  // A static keeps its value when the test is repeated in one process, so it is reset here. It is
  // static because the poll function is a plain function pointer and can capture nothing.
  polling = false;
  g_main_context_set_poll_func(loop.Context(), [](GPollFD* fds, guint count, gint timeout) {
    // A timeout of 0 is only a quick look at the descriptors; any other value means that the loop
    // is about to sleep.
    if (timeout != 0) polling = true;
    return g_poll(fds, count, timeout);
  });
  std::vector<int> ran;
  std::thread poster([&] {
    while (!polling) std::this_thread::yield();
    // The poster only queues the work; ran is changed on the loop's thread, so it needs no lock.
    for (int i = 0; i < 3; ++i) ui.dispatcher->Post([&ran, i] { ran.push_back(i); });
  });
  EXPECT_TRUE(loop.IterateUntil([&] { return ran.size() == 3; }));
  poster.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(DispatcherSourceTests, AnAwaitOnTheThreadPoolResumesOnTheLoopsThread) {
  UiThreadScope ui;
  LoopScope loop;
  DispatcherSource source(ui.dispatcher, loop.Context());
  // The coroutine reaches its captures through the lambda object, so body is a named local that
  // outlives the task.
  auto body = [&]() -> async::Task<int> {
    auto giving = async::Run([] { return 41; });
    int value = co_await giving;
    EXPECT_TRUE(ui.dispatcher->HasThreadAccess());
    co_return value + 1;
  };
  auto task = body();
  EXPECT_TRUE(loop.IterateUntil([&] { return task.IsCompleted(); }));
  EXPECT_EQ(task.Get(), 42);
}

TEST(DispatcherSourceTests, TimersOnThePlatformClockRunOnTheLoop) {
  UiThreadScope ui;
  LoopScope loop;
  DispatcherSource source(ui.dispatcher, loop.Context());
  auto body = [&]() -> async::Task<bool> {
    co_await async::Delay(5s);
    co_return ui.dispatcher->HasThreadAccess();
  };
  auto task = body();
  // A non-blocking iteration returns FALSE when nothing was dispatched. The delay follows the
  // test's clock: at 4 s of 5 s nothing is due, and the last second makes it due without real
  // waiting.
  EXPECT_FALSE(g_main_context_iteration(loop.Context(), FALSE));
  ui.clock->Advance(4s);
  EXPECT_FALSE(g_main_context_iteration(loop.Context(), FALSE));
  EXPECT_FALSE(task.IsCompleted());
  ui.clock->Advance(1s);
  EXPECT_TRUE(loop.IterateUntil([&] { return task.IsCompleted(); }));
  EXPECT_TRUE(task.Get());
}

TEST(DispatcherSourceTests, AQueueLongerThanOneTurnLetsOtherSourcesRunBetweenTurns) {
  UiThreadScope ui;
  LoopScope loop;
  DispatcherSource source(ui.dispatcher, loop.Context());
  // Each item takes a millisecond, so the queue needs several turns of the loop.
  int ran = 0;
  for (int i = 0; i < 40; ++i)
    ui.dispatcher->Post([&ran] {
      // Spinning keeps the loop's thread busy, so 40 items need at least 40 ms in all.
      auto until = std::chrono::steady_clock::now() + 1ms;
      while (std::chrono::steady_clock::now() < until) {
      }
      ++ran;
    });
  bool idleRan = false;
  // Stays -1 if the idle source never runs, which the check for more than 0 would catch.
  int ranBeforeIdle = -1;
  GSource* idle = g_idle_source_new();
  // Idle sources normally rank below the default priority and could be held back while default
  // work is pending; raising this one lets it compete for a turn.
  g_source_set_priority(idle, G_PRIORITY_DEFAULT);
  struct IdleState {
    bool* flag;
    int* ran;
    int* ranBefore;
  } state{&idleRan, &ran, &ranBeforeIdle};
  g_source_set_callback(
      idle,
      [](gpointer data) {
        auto* s = static_cast<IdleState*>(data);
        *s->flag = true;
        *s->ranBefore = *s->ran;
        return G_SOURCE_REMOVE;
      },
      &state, nullptr);
  g_source_attach(idle, loop.Context());
  // The context keeps its own reference after attaching, so the source lives on until its callback
  // returns G_SOURCE_REMOVE.
  g_source_unref(idle);
  EXPECT_TRUE(loop.IterateUntil([&] { return ran == 40 && idleRan; }));
  EXPECT_GT(ranBeforeIdle, 0);
  EXPECT_LT(ranBeforeIdle, 40) << "the other source waited for the whole queue";
}

TEST(DispatcherSourceTests, AFailingWorkItemGoesToTheUnhandledErrorHandlerAndTheLoopGoesOn) {
  UiThreadScope ui;
  LoopScope loop;
  DispatcherSource source(ui.dispatcher, loop.Context());
  std::exception_ptr failure;
  std::thread::id reportedOn;
  // The handler is global and captures locals by reference. It is cleared below before the first
  // assertion that could leave the test.
  async::SetUnhandledErrorHandler([&](std::exception_ptr e) {
    failure = e;
    reportedOn = std::this_thread::get_id();
  });
  bool after = false;
  ui.dispatcher->Post([] { throw std::runtime_error("boom"); });
  // Queued behind the failing item, it runs only if the exception did not stop the queue.
  ui.dispatcher->Post([&] { after = true; });
  EXPECT_TRUE(loop.IterateUntil([&] { return after; }));
  async::SetUnhandledErrorHandler(nullptr);
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
  EXPECT_EQ(reportedOn, std::this_thread::get_id());
}
