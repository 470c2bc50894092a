// Runs queued work on the thread pool with at most a given number of items at once, starting them in
// arrival order. Useful to keep a burst of heavy work (hashing, decoding) from taking every pool
// thread. Work is queued as ScheduledTask items, or through Run(), which hands back a Task.
//
// The scheduler's state lives as long as its drain loops, so it may be destroyed with work queued: the
// queued work still runs.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation {

/// One unit of work for the scheduler. It runs at most once, whoever tries to run it (a drain loop or
/// an inline attempt); a failure of the work goes to the unhandled-error handler.
class ScheduledTask {
 public:
  explicit ScheduledTask(std::function<void()> work) : work_(std::move(work)) {}
  /// Runs the work unless it has already been started; false when it had been.
  bool TryExecute();
  bool IsStarted() const { return started_.load(); }

 private:
  std::function<void()> work_;
  std::atomic<bool> started_{false};
};

class LimitedConcurrencyLevelTaskScheduler {
 public:
  using TaskPointer = std::shared_ptr<ScheduledTask>;

  /// Throws ArgumentOutOfRangeException naming "maxDegreeOfParallelism" for a value below 1.
  explicit LimitedConcurrencyLevelTaskScheduler(int maxDegreeOfParallelism);
  LimitedConcurrencyLevelTaskScheduler(const LimitedConcurrencyLevelTaskScheduler&) = delete;
  LimitedConcurrencyLevelTaskScheduler& operator=(const LimitedConcurrencyLevelTaskScheduler&) = delete;

  /// Appends `task`; starts a drain loop on the thread pool when fewer than the maximum are running.
  /// Callable from any thread.
  void QueueTask(TaskPointer task);
  /// Runs `task` on the calling thread, but only on a thread that is running one of this scheduler's
  /// drain loops; a queued task is taken out of the queue first. False when it did not run here.
  bool TryExecuteTaskInline(const TaskPointer& task, bool taskWasPreviouslyQueued);
  /// Takes a still-queued `task` out of the queue; true when it was there.
  bool TryDequeue(const TaskPointer& task);
  /// A snapshot of the queued tasks; NotSupportedException when the queue is busy at that moment.
  std::vector<TaskPointer> GetScheduledTasks();
  int MaximumConcurrencyLevel() const { return state_->maxDegreeOfParallelism; }

  /// Queues `work` and returns a task that completes with its result or failure. The work runs on a
  /// pool thread under this scheduler's limit.
  template <typename F>
  auto Run(F work) -> platform::async::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    platform::async::TaskCompletionSource<R> source;
    QueueTask(std::make_shared<ScheduledTask>([work = std::move(work), source]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          work();
          source.TrySetResult();
        } else {
          source.TrySetResult(work());
        }
      } catch (const platform::OperationCanceledException&) {
        source.TrySetCanceled();
      } catch (...) {
        source.TrySetException(std::current_exception());
      }
    }));
    return source.GetTask();
  }

 private:
  struct State {
    std::mutex mutex;  // guards tasks and delegatesQueuedOrRunning
    std::list<TaskPointer> tasks;
    int maxDegreeOfParallelism = 1;
    int delegatesQueuedOrRunning = 0;
  };
  static void NotifyThreadPoolOfPendingWork(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace tarvolin::foundation
