// Shared state behind Task, TaskCompletionSource and coroutine promises. Internal to platform/async.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::async {

enum class TaskStatus { Running, RanToCompletion, Canceled, Faulted };

/// The failure of a task that can never complete: its completion source was dropped unset, or the
/// coroutine behind it was dropped while suspended (its resumption went to a dispatcher that had shut
/// down).
class BrokenPromiseException : public InvalidOperationException {
 public:
  BrokenPromiseException()
      : InvalidOperationException(
            "Broken promise: the task can never complete (its completion source was dropped, or its "
            "continuation can no longer run).") {}
};

/// Defined with the task helpers; continuations that fail are reported there.
void ReportUnhandledError(std::exception_ptr error);

namespace detail {

class TaskStateBase {
 public:
  using Continuation = std::function<void()>;

  TaskStatus Status() const noexcept { return status_.load(std::memory_order_acquire); }
  bool IsCompleted() const noexcept { return Status() != TaskStatus::Running; }

  /// Adds a continuation to run once the task completes, on the completing thread. Returns false
  /// (and keeps nothing) when the task has already completed; the caller then proceeds itself. A
  /// continuation that throws goes to the unhandled-error handler; the others still run.
  bool AddContinuation(Continuation continuation) {
    std::lock_guard lock(mutex_);
    if (Status() != TaskStatus::Running) return false;
    continuations_.push_back(std::move(continuation));
    return true;
  }

  /// Runs `continuation` on completion: later on the completing thread, or now when already complete.
  void OnCompleted(Continuation continuation) {
    if (!AddContinuation(continuation)) continuation();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return Status() != TaskStatus::Running; });
  }

  std::exception_ptr Exception() const {
    return Status() == TaskStatus::Running ? nullptr : error_;
  }

  bool TrySetException(std::exception_ptr error) {
    if (!TryBegin()) return false;
    error_ = std::move(error);
    Finish(TaskStatus::Faulted);
    return true;
  }

  bool TrySetCanceled(std::exception_ptr error = nullptr) {
    if (!TryBegin()) return false;
    error_ = error ? std::move(error) : std::make_exception_ptr(OperationCanceledException());
    Finish(TaskStatus::Canceled);
    return true;
  }

  /// Completes with a failure, as Canceled when the failure is a cancellation.
  bool TrySetFailure(std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
      return TrySetCanceled(std::move(error));
    } catch (...) {
      return TrySetException(std::move(error));
    }
  }

 protected:
  bool TryBegin() {
    std::lock_guard lock(mutex_);
    if (completing_) return false;
    completing_ = true;
    return true;
  }

  void Finish(TaskStatus status) {
    std::vector<Continuation> continuations;
    {
      std::lock_guard lock(mutex_);
      status_.store(status, std::memory_order_release);
      continuations.swap(continuations_);
    }
    done_.notify_all();
    for (auto& continuation : continuations) {
      try {
        continuation();
      } catch (...) {
        ReportUnhandledError(std::current_exception());
      }
    }
  }

  void ThrowIfFailed() const {
    if (Status() != TaskStatus::RanToCompletion) std::rethrow_exception(error_);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<TaskStatus> status_{TaskStatus::Running};
  bool completing_ = false;
  std::vector<Continuation> continuations_;
  std::exception_ptr error_;
};

template <typename T>
class TaskState final : public TaskStateBase {
 public:
  template <typename U>
  bool TrySetResult(U&& value) {
    if (!TryBegin()) return false;
    value_.emplace(std::forward<U>(value));
    Finish(TaskStatus::RanToCompletion);
    return true;
  }
  /// For a coroutine's promise: keeps the returned value without completing the task yet.
  template <typename U>
  void StageResult(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  /// Completes the task with the staged value.
  bool PublishStagedResult() {
    if (!TryBegin()) return false;
    Finish(TaskStatus::RanToCompletion);
    return true;
  }
  /// The result of a completed task; rethrows its failure. A result that cannot be copied is moved
  /// out to the first taker: such a task has one consumer.
  T Result() {
    Wait();
    ThrowIfFailed();
    if constexpr (std::is_copy_constructible_v<T>) {
      return *value_;
    } else {
      return std::move(*value_);
    }
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
 public:
  bool TrySetResult() {
    if (!TryBegin()) return false;
    Finish(TaskStatus::RanToCompletion);
    return true;
  }
  void Result() {
    Wait();
    ThrowIfFailed();
  }
};

}  // namespace detail
}  // namespace tarvolin::platform::async
