/*
 * Limits concurrency by counting drain loops rather than tasks. QueueTask appends a task and posts
 * a new loop while the count is below the limit; each loop takes tasks from the front until the
 * list is empty. The loops share the state through a shared_ptr, and its mutex is released before
 * a task runs, so work may queue more.
 */
#include "foundation/threading/LimitedConcurrencyLevelTaskScheduler.h"

#include <algorithm>

#include "platform/async/Tasks.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

namespace {
// The state of the drain loop the calling thread is running, if any: inline execution is allowed
// only there, where it cannot push the scheduler over its limit.
thread_local const void* currentThreadIsProcessingItems = nullptr;
}  // namespace

bool ScheduledTask::TryExecute() {
  // The atomic exchange picks one winner among concurrent callers; a loser gets false even while
  // the work is still running.
  if (started_.exchange(true)) return false;
  try {
    if (work_) work_();
  } catch (...) {
    platform::async::ReportUnhandledError(std::current_exception());
  }
  work_ = nullptr;  // let what the work captured go as soon as it has run
  return true;
}

LimitedConcurrencyLevelTaskScheduler::LimitedConcurrencyLevelTaskScheduler(int maxDegreeOfParallelism)
    : state_(std::make_shared<State>()) {
  if (maxDegreeOfParallelism < 1) throw platform::ArgumentOutOfRangeException("maxDegreeOfParallelism");
  state_->maxDegreeOfParallelism = maxDegreeOfParallelism;
}

void LimitedConcurrencyLevelTaskScheduler::QueueTask(TaskPointer task) {
  if (!task) throw platform::ArgumentNullException("task");
  std::lock_guard lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  if (state_->delegatesQueuedOrRunning < state_->maxDegreeOfParallelism) {
    // Counted before the loop starts, so calls made meanwhile see it: with a limit of 2, three
    // calls before a loop ends post two loops, and the third task waits in the list.
    ++state_->delegatesQueuedOrRunning;
    NotifyThreadPoolOfPendingWork(state_);
  }
}

void LimitedConcurrencyLevelTaskScheduler::NotifyThreadPoolOfPendingWork(const std::shared_ptr<State>& state) {
  platform::async::ThreadPool::Default().Post([state] {
    struct Marker {
      const void* previous;
      explicit Marker(const void* mine) : previous(currentThreadIsProcessingItems) {
        currentThreadIsProcessingItems = mine;
      }
      ~Marker() { currentThreadIsProcessingItems = previous; }
    } marker(state.get());
    for (;;) {
      TaskPointer next;
      {
        std::lock_guard lock(state->mutex);
        // Check and decrement share one lock hold: a task queued at that moment is either seen
        // here or finds the lowered count and starts a loop, so none is stranded.
        if (state->tasks.empty()) {
          --state->delegatesQueuedOrRunning;
          return;
        }
        next = std::move(state->tasks.front());
        state->tasks.pop_front();
      }
      next->TryExecute();
    }
  });
}

bool LimitedConcurrencyLevelTaskScheduler::TryExecuteTaskInline(const TaskPointer& task,
                                                                bool taskWasPreviouslyQueued) {
  if (!task || currentThreadIsProcessingItems != state_.get()) return false;
  // The result can be ignored: if a loop took the task first, the started flag decides who runs
  // it.
  if (taskWasPreviouslyQueued) TryDequeue(task);
  return task->TryExecute();
}

bool LimitedConcurrencyLevelTaskScheduler::TryDequeue(const TaskPointer& task) {
  std::lock_guard lock(state_->mutex);
  auto found = std::find(state_->tasks.begin(), state_->tasks.end(), task);
  if (found == state_->tasks.end()) return false;
  state_->tasks.erase(found);
  return true;
}

std::vector<LimitedConcurrencyLevelTaskScheduler::TaskPointer> LimitedConcurrencyLevelTaskScheduler::GetScheduledTasks() {
  std::unique_lock lock(state_->mutex, std::try_to_lock);
  if (!lock.owns_lock()) throw platform::NotSupportedException();
  return {state_->tasks.begin(), state_->tasks.end()};
}

}  // namespace tarvolin::foundation
