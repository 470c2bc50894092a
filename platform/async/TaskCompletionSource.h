// The producer side of a Task: whoever holds the source completes the task once; the first TrySet
// wins and later ones report false. Completing runs the task's continuations on the calling thread
// (awaiters with a captured context are posted there).
#pragma once

#include <memory>

#include "platform/async/Task.h"

namespace tarvolin::platform::async {

template <typename T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

  Task<T> GetTask() const { return Task<T>(state_); }

  template <typename... U>
  bool TrySetResult(U&&... value) const {
    return state_->TrySetResult(std::forward<U>(value)...);
  }
  bool TrySetException(std::exception_ptr error) const { return state_->TrySetException(std::move(error)); }
  bool TrySetCanceled() const { return state_->TrySetCanceled(); }

  template <typename... U>
  void SetResult(U&&... value) const {
    if (!TrySetResult(std::forward<U>(value)...)) ThrowAlreadyCompleted();
  }
  void SetException(std::exception_ptr error) const {
    if (!TrySetException(std::move(error))) ThrowAlreadyCompleted();
  }
  void SetCanceled() const {
    if (!TrySetCanceled()) ThrowAlreadyCompleted();
  }

 private:
  [[noreturn]] static void ThrowAlreadyCompleted() {
    throw InvalidOperationException("An attempt was made to transition a task to a final state when it had already completed.");
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace tarvolin::platform::async
