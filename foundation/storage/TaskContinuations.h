// Small continuation helpers for the templated storage operations: they turn one task's result into
// another task's without a coroutine in a header (so callers' translation units need no coroutine
// workarounds). Failures and cancellation pass through unchanged; `map` runs on the completing thread.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation::storage::detail {

/// A task of `map(result)` once `task` has completed successfully.
template <typename T, typename F>
auto Then(const platform::async::Task<T>& task, F map) -> platform::async::Task<std::invoke_result_t<F, T>> {
  using U = std::invoke_result_t<F, T>;
  platform::async::TaskCompletionSource<U> source;
  auto state = task.State();
  state->OnCompleted([state, source, map = std::move(map)]() mutable {
    switch (state->Status()) {
      case platform::async::TaskStatus::Canceled:
        source.TrySetCanceled();
        return;
      case platform::async::TaskStatus::Faulted:
        source.TrySetException(state->Exception());
        return;
      default:
        break;
    }
    try {
      if constexpr (std::is_void_v<U>) {
        map(state->Result());
        source.TrySetResult();
      } else {
        source.TrySetResult(map(state->Result()));
      }
    } catch (...) {
      source.TrySetException(std::current_exception());
    }
  });
  return source.GetTask();
}

}  // namespace tarvolin::foundation::storage::detail
