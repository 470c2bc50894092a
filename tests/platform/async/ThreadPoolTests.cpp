#include "platform/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform::async;
using tarvolin::testing::FinishesWithin;

namespace {

/// Posts to its pool when destroyed, as a capture that ends an operation from its destructor does.
struct PostsWhenDestroyed {
  ThreadPool* pool;
  std::shared_ptr<std::promise<void>> posted;
  ~PostsWhenDestroyed() {
    pool->Post([posted = posted] { posted->set_value(); });
  }
};

}  // namespace

TEST(ThreadPoolTests, AWorkItemsCapturesMayPostToThePoolAsTheyAreDestroyed) {
  // One worker, so the item is destroyed on the only thread that could run the next one.
  auto* pool = new ThreadPool(1, 1);
  auto posted = std::make_shared<std::promise<void>>();
  auto ran = posted->get_future();
  bool finished = FinishesWithin([&] {
    pool->Post([probe = std::make_shared<PostsWhenDestroyed>(pool, posted)] {});
    ran.wait();
  });
  ASSERT_TRUE(finished) << "the worker deadlocked destroying the item under the pool's lock";
  delete pool;  // kept alive on failure: its deadlocked worker could never be joined
}

TEST(ThreadPoolTests, AFailingWorkItemIsReportedAndTheWorkerGoesOn) {
  std::promise<std::string> reported;
  SetUnhandledErrorHandler([&](std::exception_ptr error) { reported.set_value(tarvolin::platform::MessageOf(error)); });
  ThreadPool pool(1, 1);
  pool.Post([] { throw tarvolin::platform::IOException("disk gone"); });
  std::promise<void> after;
  pool.Post([&] { after.set_value(); });
  after.get_future().wait();
  SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported.get_future().get(), "disk gone");
}
