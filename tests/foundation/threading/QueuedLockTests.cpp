#include "foundation/threading/QueuedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;

namespace {

// Tells when the runner is done with its runs. The runner copies the operation for each run and drops
// that copy only after the run's bookkeeping; a capture of this type counts the copies alive, so the
// test can wait for the count to fall back to the stored operation alone.
class CopyCounter {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int live = 0;
    void Change(int delta) {
      {
        std::lock_guard lock(mutex);
        live += delta;
      }
      changed.notify_all();
    }
  };

 public:
  // Shares the count, so a copy the runner still holds may outlive the test's objects.
  class Copy {
   public:
    explicit Copy(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { shared_->Change(+1); }
    Copy(const Copy& other) : shared_(other.shared_) { shared_->Change(+1); }
    Copy(Copy&& other) noexcept : shared_(other.shared_) { shared_->Change(+1); }
    Copy& operator=(const Copy&) = delete;
    ~Copy() { shared_->Change(-1); }

   private:
    std::shared_ptr<Shared> shared_;
  };

  Copy Track() { return Copy(shared_); }

  /// Waits until no run is in progress and only `stored` copies remain (the one SetOperation keeps);
  /// false when that did not happen within a generous deadline (a runner that wrongly keeps running).
  bool WaitUntilIdle(const QueuedLock& queued, int stored = 1) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return shared_->live <= stored && !queued.IsExecutedNow(); });
  }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// An operation whose executions the test starts and ends by hand: execution i signals started[i]
// and stays running until the test completes gates[i].
class GatedOperation {
 public:
  explicit GatedOperation(int executions) : started_(executions), gates_(executions) {}

  QueuedLock::OperationFunction Function() {
    return [this, copy = copies_.Track()] {
      int index = calls_++;
      EXPECT_TRUE(index == 0 || gates_[index - 1].GetTask().IsCompleted()) << "two executions at once";
      auto gate = gates_.at(index).GetTask();
      auto started = started_.at(index);
      started.SetResult();  // the test may go on and destroy this object from here on
      return gate;
    };
  }
  void WaitStarted(int index) { started_.at(index).GetTask().Wait(); }
  const TaskCompletionSource<>& Gate(int index) { return gates_.at(index); }
  int Calls() const { return calls_.load(); }
  bool WaitUntilIdle(const QueuedLock& queued) { return copies_.WaitUntilIdle(queued); }

 private:
  CopyCounter copies_;
  std::atomic<int> calls_{0};
  std::vector<TaskCompletionSource<>> started_;
  std::vector<TaskCompletionSource<>> gates_;
};

// Collects what reaches the unhandled-error handler, and restores the default handler afterwards. The
// handler shares the record, so a report still running on a pool thread never outlives it.
class ErrorCollector {
 public:
  ErrorCollector() {
    SetUnhandledErrorHandler([record = record_](std::exception_ptr error) {
      std::lock_guard lock(record->mutex);
      record->messages.push_back(MessageOf(error));
      record->threads.push_back(std::this_thread::get_id());
      record->reported.TrySetResult();
    });
  }
  ~ErrorCollector() { SetUnhandledErrorHandler(nullptr); }
  Task<> FirstReport() const { return record_->reported.GetTask(); }
  std::vector<std::string> Messages() {
    std::lock_guard lock(record_->mutex);
    return record_->messages;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(record_->mutex);
    return record_->threads;
  }

 private:
  struct Record {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;
    TaskCompletionSource<> reported;
  };
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace

TEST(QueuedLockTests, PerformsDuringARunFoldIntoExactlyOneMoreExecution) {
  QueuedLock queued;
  GatedOperation operation(3);
  queued.SetOperation(operation.Function());

  queued.Perform();
  operation.WaitStarted(0);
  EXPECT_TRUE(queued.IsExecutedNow());
  for (int i = 0; i < 5; ++i) queued.Perform();

  operation.Gate(0).SetResult();
  operation.WaitStarted(1);
  operation.Gate(1).SetResult();
  EXPECT_TRUE(operation.WaitUntilIdle(queued));
  EXPECT_EQ(operation.Calls(), 2);

  // A request after the run has ended starts a new run.
  queued.Perform();
  operation.WaitStarted(2);
  operation.Gate(2).SetResult();
  EXPECT_TRUE(operation.WaitUntilIdle(queued));
  EXPECT_EQ(operation.Calls(), 3);
}

TEST(QueuedLockTests, PerformReturnsWithoutWaitingForTheOperation) {
  QueuedLock queued;
  GatedOperation operation(1);
  queued.SetOperation(operation.Function());
  queued.Perform();  // would hang here if Perform awaited the gate
  operation.WaitStarted(0);
  operation.Gate(0).SetResult();
  EXPECT_TRUE(operation.WaitUntilIdle(queued));
}

TEST(QueuedLockTests, AFailedExecutionIsReportedAndStillHonoursAPendingRepeat) {
  struct Case {
    const char* name;
    bool throwsWhenCalled;  // else it returns a task that fails later
  };
  for (const Case& c : {Case{"throws when called", true}, Case{"its task fails", false}}) {
    SCOPED_TRACE(c.name);
    UiThreadScope ui;
    ErrorCollector errors;
    QueuedLock queued;
    CopyCounter copies;
    TaskCompletionSource<> firstCalled, secondCalled, release, second;
    std::atomic<int> calls{0};
    queued.SetOperation([&, copy = copies.Track()]() -> Task<> {
      if (calls++ > 0) {
        secondCalled.SetResult();
        return second.GetTask();
      }
      firstCalled.SetResult();
      if (!c.throwsWhenCalled) return release.GetTask();
      release.GetTask().Wait();
      throw IOException("disk went away");
    });

    queued.Perform();  // started on the UI thread: failures are reported there
    firstCalled.GetTask().Wait();
    queued.Perform();
    if (c.throwsWhenCalled) release.SetResult();
    else release.SetException(std::make_exception_ptr(IOException("disk went away")));

    ui.dispatcher->RunUntil(errors.FirstReport());
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"disk went away"});
    EXPECT_EQ(errors.Threads().at(0), std::this_thread::get_id());

    secondCalled.GetTask().Wait();  // the repeat runs on a pool thread
    second.SetResult();
    EXPECT_TRUE(copies.WaitUntilIdle(queued));
    EXPECT_EQ(calls.load(), 2);
  }
}

TEST(QueuedLockTests, AMissingOperationIsReportedAndDoesNotWedgeTheRunner) {
  ErrorCollector errors;
  QueuedLock queued;
  queued.Perform();
  errors.FirstReport().Wait();  // no context on this thread: reported on the pool thread
  ASSERT_EQ(errors.Messages().size(), 1u);
  ASSERT_TRUE(CopyCounter().WaitUntilIdle(queued, 0));  // the runner marks itself idle before reporting

  GatedOperation operation(1);
  queued.SetOperation(operation.Function());
  queued.Perform();
  operation.WaitStarted(0);
  operation.Gate(0).SetResult();
  EXPECT_EQ(operation.Calls(), 1);
}

TEST(QueuedLockTests, ACanceledExecutionIsNotReportedAsAFailure) {
  ErrorCollector errors;
  QueuedLock queued;
  GatedOperation operation(1);
  queued.SetOperation(operation.Function());
  queued.Perform();
  operation.WaitStarted(0);
  operation.Gate(0).SetCanceled();
  EXPECT_TRUE(operation.WaitUntilIdle(queued));
  EXPECT_TRUE(errors.Messages().empty());
}

TEST(QueuedLockTests, ACoroutineOperationKeepsItsCapturesAcrossSuspensions) {
  QueuedLock queued;
  CopyCounter copies;
  TaskCompletionSource<> started, gate;
  auto seen = std::make_shared<std::string>();
  queued.SetOperation([payload = std::string(64, 'x'), started, gate, seen, copy = copies.Track()]() -> Task<> {
    started.SetResult();
    co_await gate.GetTask();
    *seen = payload;  // reads the closure after resuming on another thread
  });
  queued.Perform();
  started.GetTask().Wait();
  queued.SetOperation(nullptr);  // the running execution must not depend on the stored function
  gate.SetResult();
  ASSERT_TRUE(copies.WaitUntilIdle(queued, 0));
  EXPECT_EQ(*seen, std::string(64, 'x'));
}

TEST(QueuedLockTests, ManyThreadsPerformingNeverOverlapAndTheLastRequestIsServed) {
  constexpr int kThreads = 8;
  constexpr int kPerforms = 300;
  QueuedLock queued;
  CopyCounter copies;
  std::atomic<int> requests{0};
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> requestsSeenByLastExecution{-1};
  queued.SetOperation([&, copy = copies.Track()]() -> Task<> {
    if (++inside > 1) overlapped = true;
    requestsSeenByLastExecution = requests.load();
    co_await ResumeOnThreadPool();
    --inside;
  });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerforms; ++i) {
        ++requests;
        queued.Perform();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(copies.WaitUntilIdle(queued));

  EXPECT_FALSE(overlapped.load());
  // Every request made before an execution started is covered by it; the last one must be too.
  EXPECT_EQ(requestsSeenByLastExecution.load(), kThreads * kPerforms);
}

TEST(QueuedLockTests, ARunKeepsGoingWhenTheRunnerIsDestroyed) {
  GatedOperation operation(2);
  {
    QueuedLock queued;
    queued.SetOperation(operation.Function());
    queued.Perform();
    operation.WaitStarted(0);
    queued.Perform();
  }
  operation.Gate(0).SetResult();
  operation.WaitStarted(1);
  operation.Gate(1).SetResult();
  EXPECT_EQ(operation.Calls(), 2);
}
