// The end of the runtime: every thread that ran work has ended by the time the shutdown returns. The
// whole runtime's end runs in a child process (a death test), since it ends the process's own pool
// and timer threads for good.
#include "platform/async/Runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

#include "platform/async/Clock.h"
#include "platform/async/ThreadPool.h"

namespace {

namespace async = tarvolin::platform::async;
using async::ThreadPool;

std::atomic<int> threadsWatched{0};
std::atomic<int> threadsEnded{0};

/// Counts the threads it is used on, and those of them that have ended (their thread-exit clean-up,
/// as a library's would, has run).
struct ThreadExitWatch {
  ThreadExitWatch() { ++threadsWatched; }
  ~ThreadExitWatch() { ++threadsEnded; }
};

void WatchThisThread() {
  thread_local ThreadExitWatch watch;
  (void)watch;
}

/// Counts down to zero from any thread.
class Countdown {
 public:
  explicit Countdown(int count) : count_(count) {}
  void Signal() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) zero_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    zero_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_;
};

[[noreturn]] void ShutDownAfterWorkOnEveryKindOfThread() {
  // Pool workers, several of them: each item holds its worker until all have started.
  constexpr int Items = 4;
  Countdown started(Items), done(Items + 2);
  for (int i = 0; i < Items; ++i) {
    ThreadPool::Default().Post([&] {
      WatchThisThread();
      started.Signal();
      started.Wait();
      done.Signal();
    });
  }
  // The timer thread, and a waiter thread.
  async::Clock::Default()->ScheduleAfter(async::Clock::Duration::zero(), [&] {
    WatchThisThread();
    done.Signal();
  });
  async::StartWaiterThread([&] {
    WatchThisThread();
    return [&] { done.Signal(); };
  });
  done.Wait();
  const bool ended = async::ShutdownRuntime(std::chrono::minutes(1));
  std::fprintf(stderr, "ended %d of %d threads\n", threadsEnded.load(), threadsWatched.load());
  std::exit(ended && threadsEnded == threadsWatched ? 0 : 1);
}

TEST(ThreadPoolTests, AShutdownHasEndedTheIdleWorkersWhenItReturns) {
  threadsWatched = 0;
  threadsEnded = 0;
  constexpr int Items = 3;
  ThreadPool pool(Items);
  Countdown started(Items), done(Items);
  for (int i = 0; i < Items; ++i) {
    pool.Post([&] {
      WatchThisThread();
      started.Signal();
      started.Wait();
      done.Signal();
    });
  }
  done.Wait();
  EXPECT_TRUE(pool.Shutdown(std::chrono::minutes(1)));
  EXPECT_EQ(threadsWatched, Items);
  EXPECT_EQ(threadsEnded, Items);
}

TEST(RuntimeTests, AShutdownEndsAndJoinsEveryThreadThatRanWorkBeforeItReturns) {
  // A thread still ending while the process exits runs its libraries' thread-exit clean-up against
  // their process-exit clean-up (a double free in OpenSSL's): every such thread has ended first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShutDownAfterWorkOnEveryKindOfThread(), ::testing::ExitedWithCode(0), "ended [0-9]+ of [0-9]+ threads");
}

}  // namespace
