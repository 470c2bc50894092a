#include "platform/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using tarvolin::platform::async::ThreadPool;

namespace {

TEST(ThreadPoolTests, AShutdownLetsRunningWorkAndItsFollowUpsEndThenRunsNothingMore) {
  std::atomic<int> ran{0};
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started;
  {
    ThreadPool pool(2);
    pool.Post([&] {
      started.set_value();
      released.wait();
      // Posted while the shutdown waits: a follow-up of running work still runs.
      pool.Post([&] { ++ran; });
      ++ran;
    });
    started.get_future().wait();
    auto shutdown = std::async(std::launch::async, [&] { return pool.Shutdown(std::chrono::minutes(1)); });
    release.set_value();
    EXPECT_TRUE(shutdown.get());
    EXPECT_EQ(ran, 2);
    pool.Post([&] { ++ran; });  // after the shutdown: kept, never run
  }
  EXPECT_EQ(ran, 2);
}

TEST(ThreadPoolTests, AShutdownGivesUpOnStuckWorkAfterItsLimit) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started;
  std::atomic<bool> followUpRan{false};
  {
    ThreadPool pool(1);
    pool.Post([&] {
      started.set_value();
      released.wait();
    });
    started.get_future().wait();
    EXPECT_FALSE(pool.Shutdown(std::chrono::milliseconds(0)));
    pool.Post([&] { followUpRan = true; });
    release.set_value();
  }  // the stuck item ends; its worker stops without taking the later one
  EXPECT_FALSE(followUpRan);
}

}  // namespace
