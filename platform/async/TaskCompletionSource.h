// The producer side of a Task: whoever holds the source completes the task once; the first TrySet
// wins and later ones report false. Completing runs the task's continuations on the calling thread
// (awaiters with a captured context are posted there). Copies share one task; when the last copy is
// dropped before anyone completed it, the task fails with BrokenPromiseException instead of leaving
// its awaiters waiting for ever.
#pragma once

#include <memory>

#include "platform/async/Task.h"

namespace tarvolin::platform::async {

template <typename T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : owner_(std::make_shared<Owner>()) {}

  Task<T> GetTask() const { return Task<T>(owner_->state); }

  template <typename... U>
  bool TrySetResult(U&&... value) const {
    return owner_->state->TrySetResult(std::forward<U>(value)...);
  }
  bool TrySetException(std::exception_ptr error) const { return owner_->state->TrySetException(std::move(error)); }
  bool TrySetCanceled() const { return owner_->state->TrySetCanceled(); }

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
  struct Owner {
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
      if (!state->IsCompleted()) state->TrySetException(std::make_exception_ptr(BrokenPromiseException()));
    }
    std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
  };

  [[noreturn]] static void ThrowAlreadyCompleted() {
    throw InvalidOperationException("An attempt was made to transition a task to a final state when it had already completed.");
  }
  std::shared_ptr<Owner> owner_;
};

}  // namespace tarvolin::platform::async
