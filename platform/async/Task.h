// Task<T>: a shared handle on a hot asynchronous operation, in the manner of .NET tasks.
//
// A coroutine returning Task<T> starts as soon as it is called and runs inline until its first real
// suspension. Any number of holders may await the same task or block on Get(). A failure travels as
// an exception_ptr and is rethrown to every awaiter; an OperationCanceledException ends the task as
// Canceled. `co_await task` resumes the awaiting coroutine on the SynchronizationContext that was
// current at the await (the UI dispatcher on the UI thread); without one it resumes on the thread
// pool. `co_await task.ConfigureAwait(false)` resumes inline on whichever thread completes the task,
// except a clock's timer thread, which must not run user code: from there it resumes on the pool.
// A coroutine whose resumption can never run (posted to a dispatcher that has shut down) is destroyed
// and its task fails with BrokenPromiseException, so its frame does not leak.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/Clock.h"
#include "platform/async/SynchronizationContext.h"
#include "platform/async/ThreadPool.h"
#include "platform/async/detail/TaskState.h"

namespace tarvolin::platform::async {

template <typename T = void>
class Task;

namespace detail {

/// Owns a suspended coroutine until it is resumed: when the posted work that would resume it is
/// dropped unrun, the coroutine is destroyed (its task then fails as a broken promise).
class Resumption {
 public:
  explicit Resumption(std::coroutine_handle<> handle) noexcept : handle_(handle) {}
  Resumption(const Resumption&) = delete;
  Resumption& operator=(const Resumption&) = delete;
  ~Resumption() {
    if (handle_) handle_.destroy();
  }
  void Resume() {
    if (auto handle = std::exchange(handle_, {})) handle.resume();
  }

 private:
  std::coroutine_handle<> handle_;
};

/// Work that resumes `handle` when run, and destroys it when dropped without running.
inline std::function<void()> ResumeWork(std::coroutine_handle<> handle) {
  auto resumption = std::make_shared<Resumption>(handle);
  return [resumption] { resumption->Resume(); };
}

/// Resumes `handle` on `context`, or without one on the thread pool (inline when already there).
inline void ResumeOn(std::coroutine_handle<> handle, const std::shared_ptr<SynchronizationContext>& context) {
  if (context) {
    context->Post(ResumeWork(handle));
  } else if (ThreadPool::IsPoolThread()) {
    handle.resume();
  } else {
    ThreadPool::Default().Post(ResumeWork(handle));
  }
}

/// Resumes `handle` on the completing thread, unless that is a clock's timer thread.
inline void ResumeInline(std::coroutine_handle<> handle) {
  if (Clock::IsTimerThread()) ThreadPool::Default().Post(ResumeWork(handle));
  else handle.resume();
}

template <typename T>
class TaskAwaiter {
 public:
  TaskAwaiter(std::shared_ptr<TaskState<T>> state, bool continueOnContext)
      : state_(std::move(state)), continueOnContext_(continueOnContext) {}

  bool await_ready() const noexcept { return state_->IsCompleted(); }

  bool await_suspend(std::coroutine_handle<> handle) {
    if (!continueOnContext_) return state_->AddContinuation([handle] { ResumeInline(handle); });
    auto context = SynchronizationContext::Current();
    return state_->AddContinuation([handle, context] { ResumeOn(handle, context); });
  }

  T await_resume() { return state_->Result(); }

 private:
  std::shared_ptr<TaskState<T>> state_;
  bool continueOnContext_;
};

template <typename T>
class ConfiguredTaskAwaitable {
 public:
  ConfiguredTaskAwaitable(std::shared_ptr<TaskState<T>> state, bool continueOnContext)
      : state_(std::move(state)), continueOnContext_(continueOnContext) {}
  TaskAwaiter<T> operator co_await() const { return {state_, continueOnContext_}; }

 private:
  std::shared_ptr<TaskState<T>> state_;
  bool continueOnContext_;
};

template <typename T>
class TaskPromiseBase {
 public:
  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) noexcept {
      // The frame goes first, so the coroutine's parameters are released before anyone resumes.
      auto& promise = handle.promise();
      auto state = std::move(promise.state_);
      auto error = std::move(promise.error_);
      handle.destroy();
      if (error) {
        state->TrySetFailure(std::move(error));
      } else if constexpr (std::is_void_v<T>) {
        state->TrySetResult();
      } else {
        state->PublishStagedResult();  // the value went into the state when it was returned
      }
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() noexcept { error_ = std::current_exception(); }

  TaskPromiseBase() = default;
  TaskPromiseBase(const TaskPromiseBase&) = delete;
  TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
  /// The final awaiter takes the state; a state still here means the coroutine was destroyed while
  /// suspended, and nobody will ever complete its task.
  ~TaskPromiseBase() {
    if (state_) state_->TrySetException(std::make_exception_ptr(BrokenPromiseException()));
  }

 protected:
  std::shared_ptr<TaskState<T>> state_ = std::make_shared<TaskState<T>>();
  std::exception_ptr error_;
};

template <typename T>
class TaskPromise final : public TaskPromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <typename U>
  void return_value(U&& value) {
    this->state_->StageResult(std::forward<U>(value));
  }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() noexcept {}
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using ValueType = T;

  /// An empty handle; only assignment and IsValid() may be used on it.
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  bool IsValid() const noexcept { return state_ != nullptr; }
  TaskStatus Status() const noexcept { return state_->Status(); }
  bool IsCompleted() const noexcept { return state_->IsCompleted(); }
  bool IsCompletedSuccessfully() const noexcept { return Status() == TaskStatus::RanToCompletion; }
  bool IsFaulted() const noexcept { return Status() == TaskStatus::Faulted; }
  bool IsCanceled() const noexcept { return Status() == TaskStatus::Canceled; }
  /// The failure of a faulted or canceled task; null otherwise.
  std::exception_ptr Exception() const { return state_->Exception(); }

  /// Blocks the calling thread until the task completes, then returns its result or rethrows its
  /// failure. Never call it on a thread the task needs to complete (such as the UI thread).
  T Get() const { return state_->Result(); }
  void Wait() const { state_->Wait(); }

  detail::TaskAwaiter<T> operator co_await() const { return {state_, true}; }
  detail::ConfiguredTaskAwaitable<T> ConfigureAwait(bool continueOnCapturedContext) const {
    return {state_, continueOnCapturedContext};
  }

  template <typename U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->TrySetResult(std::move(value));
    return Task(std::move(state));
  }
  static Task FromException(std::exception_ptr error) {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->TrySetException(std::move(error));
    return Task(std::move(state));
  }
  static Task FromCanceled() {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->TrySetCanceled();
    return Task(std::move(state));
  }

  /// The shared state, for the runtime's own combinators.
  const std::shared_ptr<detail::TaskState<T>>& State() const noexcept { return state_; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

/// A task that has already completed successfully.
inline Task<> CompletedTask() {
  auto state = std::make_shared<detail::TaskState<void>>();
  state->TrySetResult();
  return Task<>(std::move(state));
}

template <typename T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  return Task<T>(this->state_);
}

inline Task<void> detail::TaskPromise<void>::get_return_object() { return Task<void>(this->state_); }

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<Task<T>> : std::true_type {};
template <typename T>
inline constexpr bool IsTaskV = IsTask<std::decay_t<T>>::value;

}  // namespace tarvolin::platform::async
