#include "foundation/threading/QueuedLock.h"

#include <exception>
#include <mutex>

#include "platform/async/SynchronizationContext.h"
#include "platform/async/Tasks.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

using platform::async::SynchronizationContext;
using platform::async::Task;
using platform::async::TaskStatus;

struct QueuedLock::State {
  mutable std::mutex locker;
  bool isExecutedNow = false;
  bool isNeedRepeat = false;
  OperationFunction operation;
  // Where the run's failures are reported: the context of the thread that started the run.
  std::shared_ptr<SynchronizationContext> context;
};

QueuedLock::QueuedLock() : state_(std::make_shared<State>()) {}

QueuedLock::OperationFunction QueuedLock::Operation() const {
  std::lock_guard lock(state_->locker);
  return state_->operation;
}

void QueuedLock::SetOperation(OperationFunction operation) {
  std::lock_guard lock(state_->locker);
  state_->operation = std::move(operation);
}

bool QueuedLock::IsExecutedNow() const {
  std::lock_guard lock(state_->locker);
  return state_->isExecutedNow;
}

void QueuedLock::Perform() {
  std::lock_guard lock(state_->locker);
  if (state_->isExecutedNow) {
    state_->isNeedRepeat = true;
    return;
  }
  state_->isExecutedNow = true;
  state_->context = SynchronizationContext::Current();
  Execute(state_);
}

void QueuedLock::Execute(const std::shared_ptr<State>& state) {
  platform::async::ThreadPool::Default().Post([state] {
    // The copy lives until the operation's task completes: a coroutine lambda keeps its captures in
    // the function object, not in its frame, so they must outlive every suspension.
    std::shared_ptr<const OperationFunction> operation;
    {
      std::lock_guard lock(state->locker);
      operation = std::make_shared<const OperationFunction>(state->operation);
    }
    Task<> running;
    try {
      if (!*operation) throw platform::InvalidOperationException("The queued lock has no operation to perform.");
      running = (*operation)();
      if (!running.IsValid()) throw platform::InvalidOperationException("The queued operation returned no task.");
    } catch (...) {
      running = Task<>::FromException(std::current_exception());
    }

    running.State()->OnCompleted([state, running, operation] {
      std::shared_ptr<SynchronizationContext> context;
      {
        std::lock_guard lock(state->locker);
        context = state->context;
        if (state->isNeedRepeat) {
          state->isNeedRepeat = false;
          Execute(state);
        } else {
          state->isExecutedNow = false;
        }
      }
      // A cancelled operation is an outcome, not a failure; only real failures are reported.
      if (running.Status() == TaskStatus::Faulted) {
        auto error = running.Exception();
        if (context) context->Post([error] { platform::async::ReportUnhandledError(error); });
        else platform::async::ReportUnhandledError(error);
      }
    });
  });
}

}  // namespace tarvolin::foundation
