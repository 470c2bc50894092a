/*
 * Checks how work posted through SynchronizationContextProvider reaches the UI thread, what the
 * returned task reports, and from which thread the context can be captured. The provider keeps its
 * context in static state shared by the whole process, so the fixture resets it around each test.
 * The thread running the test plays the UI thread: a test posts work, pumps ui.dispatcher with
 * RunPending or RunUntil, and then looks at the outcome. Background callers come from async::Run
 * or from OnPlainThread.
 */
#include "foundation/threading/SynchronizationContextProvider.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
namespace async = tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;

namespace {

class SynchronizationContextProviderTests : public ::testing::Test {
 protected:
  // The reset runs on both sides because the provider's state outlives any fixture. GoogleTest
  // calls TearDown before it destroys the fixture's members, so the provider is reset while ui
  // still exists.
  void SetUp() override { SynchronizationContextProvider::ResetForTests(); }
  void TearDown() override { SynchronizationContextProvider::ResetForTests(); }

  // Runs `work` on a thread of its own, which has no synchronization context.
  template <typename F>
  static void OnPlainThread(F work) {
    // Joining before returning lets `work` capture the test's locals by reference. An exception
    // that leaves `work` would end the process through std::terminate, so the callers catch theirs
    // inside it.
    std::thread thread(work);
    thread.join();
  }

  UiThreadScope ui;
  // GoogleTest constructs the fixture on the thread that runs the test body, so this is the id of
  // the thread that pumps the dispatcher.
  std::thread::id uiThread = std::this_thread::get_id();
};

// `gate` is taken by value, so it lives in the coroutine frame across the suspension. `finished`
// is a reference, so the caller's variable must outlive the coroutine.
Task<> YieldsThenFinishes(Task<> gate, bool& finished) {
  co_await gate;
  finished = true;
}

}  // namespace

TEST_F(SynchronizationContextProviderTests, APostMadeBeforeInitializeWaitsForItAndRunsOnTheUiThread) {
  std::thread::id ranOn;
  auto posted = async::Run([&] { return SynchronizationContextProvider::PostAsync([&] { ranOn = std::this_thread::get_id(); }); });
  ui.dispatcher->RunPending();
  // This holds whether or not the background call has reached PostAsync yet: without a captured
  // context the action has nowhere to run, and `posted` follows the inner task that the lambda
  // returns.
  EXPECT_FALSE(posted.IsCompleted());
  EXPECT_FALSE(SynchronizationContextProvider::IsInitialized());

  SynchronizationContextProvider::Initialize();
  EXPECT_TRUE(SynchronizationContextProvider::IsInitialized());
  ui.dispatcher->RunUntil(posted);
  EXPECT_EQ(ranOn, uiThread);
}

TEST_F(SynchronizationContextProviderTests, APostedFailureFailsTheReturnedTask) {
  SynchronizationContextProvider::Initialize();
  // The throw does not come out of PostAsync. It is stored in the returned task, and RunUntil
  // rethrows it with its original type.
  auto action = SynchronizationContextProvider::PostAsync([] { throw IOException("action failed"); });
  EXPECT_THROW(ui.dispatcher->RunUntil(action), IOException);

  // Here the exception ends up in the coroutine's own task, so it has to be carried over from that
  // inner task to the one PostAsync returned.
  auto function = SynchronizationContextProvider::PostAsync([]() -> Task<> {
    co_await CompletedTask();
    throw FormatException("function failed");
  });
  EXPECT_THROW(ui.dispatcher->RunUntil(function), FormatException);

  // A function that hands back no task at all fails its post too.
  auto empty = SynchronizationContextProvider::PostAsync([]() -> Task<> { return Task<>(); });
  EXPECT_THROW(ui.dispatcher->RunUntil(empty), InvalidOperationException);
  auto emptyFunction = SynchronizationContextProvider::PostAsync(
      SynchronizationContextProvider::AsyncFunction([] { return Task<>(); }));
  EXPECT_THROW(ui.dispatcher->RunUntil(emptyFunction), InvalidOperationException);

  // The UI thread carries on.
  bool ran = false;
  ui.dispatcher->RunUntil(SynchronizationContextProvider::PostAsync([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(SynchronizationContextProviderTests, AnAsyncFunctionCompletesOnlyWhenItsOwnTaskDoes) {
  SynchronizationContextProvider::Initialize();
  TaskCompletionSource<> gate;
  bool finished = false;
  auto posted = SynchronizationContextProvider::PostAsync([&] { return YieldsThenFinishes(gate.GetTask(), finished); });
  // Pumping once lets the coroutine start and stop at the gate. The post must stay open at that
  // point, although the function itself has already returned its task.
  ui.dispatcher->RunPending();
  EXPECT_FALSE(posted.IsCompleted());
  gate.SetResult();
  ui.dispatcher->RunUntil(posted);
  EXPECT_TRUE(finished);
}

TEST_F(SynchronizationContextProviderTests, SomethingThatIsNeitherActionNorFunctionRunsNothingAndCompletes) {
  SynchronizationContextProvider::Initialize();
  // The last value does have the type Action but holds nothing to call, so matching the type alone
  // is not enough to run it.
  for (std::any value : {std::any(42), std::any(), std::any(std::string("text")),
                         std::any(SynchronizationContextProvider::Action())}) {
    auto posted = SynchronizationContextProvider::PerformPostAsync(value);
    EXPECT_NO_THROW(ui.dispatcher->RunUntil(posted));
  }
}

TEST_F(SynchronizationContextProviderTests, PostsFromManyThreadsAllRunOnTheUiThread) {
  SynchronizationContextProvider::Initialize();
  std::vector<int> order;
  std::vector<Task<>> posts;
  // `i` is captured by value because the lambda runs after the loop has moved on. Posts 0 to 2 are
  // made here, before any background call starts, so they are first in line; 3 to 19 race with
  // each other, and no order is expected of them.
  for (int i = 0; i < 3; ++i) posts.push_back(SynchronizationContextProvider::PostAsync([&order, i] { order.push_back(i); }));
  for (int i = 3; i < 20; ++i) {
    posts.push_back(async::Run([&, i] {
      return SynchronizationContextProvider::PostAsync([&, i] {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        // `order` needs no lock, since every push_back runs on the UI thread whichever thread made
        // the post.
        order.push_back(i);
      });
    }));
  }
  ui.dispatcher->RunUntil(WhenAll(posts));
  EXPECT_EQ(order.size(), 20u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{0, 1, 2})) << "same-thread posts keep their order";
}

TEST_F(SynchronizationContextProviderTests, ASecondInitializeOnTheUiThreadChangesNothingVisible) {
  SynchronizationContextProvider::Initialize();
  auto context = SynchronizationContextProvider::UIThreadSyncContext();
  EXPECT_NO_THROW(SynchronizationContextProvider::Initialize());
  EXPECT_EQ(SynchronizationContextProvider::UIThreadSyncContext(), context);
  EXPECT_TRUE(SynchronizationContextProvider::IsInitialized());
}

TEST_F(SynchronizationContextProviderTests, InitializeOffTheUiThreadFailsAndKeepsTheCapturedContext) {
  const std::string expected = "Initialization must be called only from user interface thread.";
  // Before any capture: it fails and nothing becomes initialised; so does a first read there.
  OnPlainThread([&] {
    try {
      SynchronizationContextProvider::Initialize();
      ADD_FAILURE() << "expected InvalidOperationException";
    } catch (const InvalidOperationException& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // With nothing captured yet, a read tries to capture for itself, so it fails off the UI thread
    // just as Initialize does.
    EXPECT_THROW(SynchronizationContextProvider::UIThreadSyncContext(), InvalidOperationException);
  });
  EXPECT_FALSE(SynchronizationContextProvider::IsInitialized());

  SynchronizationContextProvider::Initialize();
  auto context = SynchronizationContextProvider::UIThreadSyncContext();
  OnPlainThread([&] {
    // Once a context is held, Initialize still insists on the UI thread, while a read from any
    // thread simply returns what was captured.
    EXPECT_THROW(SynchronizationContextProvider::Initialize(), InvalidOperationException);
    EXPECT_EQ(SynchronizationContextProvider::UIThreadSyncContext(), context);
  });
  EXPECT_TRUE(SynchronizationContextProvider::IsInitialized());
  bool ran = false;
  ui.dispatcher->RunUntil(SynchronizationContextProvider::PostAsync([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(SynchronizationContextProviderTests, AReadBeforeInitializeOnTheUiThreadCapturesIt) {
  // The captured context is the dispatcher object itself, so the two pointers can be compared
  // directly.
  EXPECT_EQ(SynchronizationContextProvider::UIThreadSyncContext(), ui.dispatcher);
  EXPECT_TRUE(SynchronizationContextProvider::IsInitialized());
}
