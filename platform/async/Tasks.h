// Task combinators and helpers: run work on the thread pool, wait for time, wait for several tasks,
// start a task without waiting for it, and the process-wide handler for failures nobody awaits.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/async/Cancellation.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::platform::async {

/// Sets the handler that receives failures nobody awaits (FireAndForget, pool work items, dispatcher
/// work). The default handler writes the failure to standard error.
void SetUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler);
/// Passes a failure to the unhandled-error handler on the calling thread.
void ReportUnhandledError(std::exception_ptr error);

/// Lets `task` run on without waiting for it; a failure (not a cancellation) reaches the unhandled-
/// error handler, posted to the context that is current now (on the completing thread without one).
template <typename T>
void FireAndForget(const Task<T>& task) {
  if (!task.IsValid()) return;
  auto context = SynchronizationContext::Current();
  auto state = task.State();
  state->OnCompleted([state, context] {
    if (state->Status() != TaskStatus::Faulted) return;
    auto error = state->Exception();
    if (context) context->Post([error] { ReportUnhandledError(error); });
    else ReportUnhandledError(error);
  });
}

namespace detail {
/// Completes `target` the way `source` completed.
template <typename T>
void Propagate(const Task<T>& source, const TaskCompletionSource<T>& target) {
  auto state = source.State();
  state->OnCompleted([state, target] {
    switch (state->Status()) {
      case TaskStatus::RanToCompletion:
        if constexpr (std::is_void_v<T>) {
          target.TrySetResult();
        } else {
          target.TrySetResult(state->Result());
        }
        break;
      case TaskStatus::Canceled: target.TrySetCanceled(); break;
      default: target.TrySetException(state->Exception()); break;
    }
  });
}

template <typename R>
struct RunResult {
  using Type = R;
};
template <typename U>
struct RunResult<Task<U>> {
  using Type = U;
};
}  // namespace detail

/// Runs `work` on the thread pool. A `work` that returns a Task is unwrapped: the result completes
/// when that inner task does. A token cancelled before the work starts cancels the result.
template <typename F>
auto Run(F work, CancellationToken token = {}) -> Task<typename detail::RunResult<std::invoke_result_t<F>>::Type> {
  using R = std::invoke_result_t<F>;
  using T = typename detail::RunResult<R>::Type;
  TaskCompletionSource<T> source;
  ThreadPool::Default().Post([work = std::move(work), source, token]() mutable {
    if (token.IsCancellationRequested()) {
      source.TrySetCanceled();
      return;
    }
    try {
      if constexpr (IsTaskV<R>) {
        // A coroutine lambda keeps its captures in the lambda object, not in its frame: keep the
        // object alive until the task it started has ended.
        auto keep = std::make_shared<F>(std::move(work));
        auto inner = (*keep)();
        inner.State()->OnCompleted([keep] {});
        detail::Propagate(inner, source);
      } else if constexpr (std::is_void_v<R>) {
        work();
        source.TrySetResult();
      } else {
        source.TrySetResult(work());
      }
    } catch (const OperationCanceledException&) {
      source.TrySetCanceled();
    } catch (...) {
      source.TrySetException(std::current_exception());
    }
  });
  return source.GetTask();
}

/// Completes after `delay` on `clock` (the default clock when null); Canceled when `token` is.
Task<> Delay(Clock::Duration delay, CancellationToken token = {}, std::shared_ptr<Clock> clock = nullptr);

/// Completes when every task has: with all results in order, or with the first failure in order
/// (a cancellation when none failed but one was canceled).
template <typename T>
auto WhenAll(std::vector<Task<T>> tasks) -> Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> {
  using R = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
  TaskCompletionSource<R> source;
  if (tasks.empty()) {
    if constexpr (std::is_void_v<T>) source.TrySetResult();
    else source.TrySetResult(std::vector<T>{});
    return source.GetTask();
  }
  auto remaining = std::make_shared<std::atomic<std::size_t>>(tasks.size());
  auto all = std::make_shared<std::vector<Task<T>>>(std::move(tasks));
  for (auto& task : *all) {
    task.State()->OnCompleted([remaining, all, source] {
      if (remaining->fetch_sub(1) != 1) return;
      bool canceled = false;
      for (auto& t : *all) {
        if (t.IsFaulted()) {
          source.TrySetException(t.Exception());
          return;
        }
        canceled = canceled || t.IsCanceled();
      }
      if (canceled) {
        source.TrySetCanceled();
      } else if constexpr (std::is_void_v<T>) {
        source.TrySetResult();
      } else {
        std::vector<T> results;
        results.reserve(all->size());
        for (auto& t : *all) results.push_back(t.Get());
        source.TrySetResult(std::move(results));
      }
    });
  }
  return source.GetTask();
}

/// Completes with the index of the first task to complete (successfully or not).
template <typename T>
Task<std::size_t> WhenAny(const std::vector<Task<T>>& tasks) {
  if (tasks.empty()) throw ArgumentException("The tasks argument contains no tasks.", "tasks");
  TaskCompletionSource<std::size_t> source;
  for (std::size_t i = 0; i < tasks.size(); ++i)
    tasks[i].State()->OnCompleted([source, i] { source.TrySetResult(i); });
  return source.GetTask();
}

/// `co_await ResumeOnThreadPool()` continues the coroutine on a pool thread.
struct ResumeOnThreadPool {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const { ThreadPool::Default().Post(detail::ResumeWork(handle)); }
  void await_resume() const noexcept {}
};

}  // namespace tarvolin::platform::async
