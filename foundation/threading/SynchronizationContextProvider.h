// Remembers the UI thread's synchronization context and lets code on any thread run work there and
// await it. The application captures the context on the UI thread at each activation (Initialize);
// posts made before the first capture wait for it, then all go out.
//
// Work is posted in the order PostAsync is called (once the context is known) and runs one item at a
// time on the UI thread; a failure of the work fails the returned task, never the UI thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/async/SynchronizationContext.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation {

class SynchronizationContextProvider {
 public:
  using Action = std::function<void()>;
  using AsyncFunction = std::function<platform::async::Task<>()>;

  /// Captures the calling thread's context as the UI context. On a thread without one it throws
  /// InvalidOperationException and keeps whatever context was captured before. The first success
  /// releases the posts that were waiting for it.
  static void Initialize();
  /// True once Initialize has succeeded.
  static bool IsInitialized();

  /// The remembered UI context; a first read before Initialize runs Initialize on the reading thread.
  static std::shared_ptr<platform::async::SynchronizationContext> UIThreadSyncContext();
  /// Replaces the remembered context (it does not count as an initialisation).
  static void SetUIThreadSyncContext(std::shared_ptr<platform::async::SynchronizationContext> context);

  /// Runs `action` on the UI thread; the task completes after it ran, or fails with its failure.
  /// Callable from any thread; awaiting it on the UI thread does not block that thread.
  static platform::async::Task<> PostAsync(Action action);
  /// Runs `asyncFunction` on the UI thread; the task completes when the function's own task does.
  static platform::async::Task<> PostAsync(AsyncFunction asyncFunction);
  /// Lambdas: a callable returning a Task is posted as an async function, anything else as an action.
  template <typename F>
    requires(std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, Action> &&
             !std::is_same_v<std::decay_t<F>, AsyncFunction>)
  static platform::async::Task<> PostAsync(F work) {
    if constexpr (platform::async::IsTaskV<std::invoke_result_t<F&>>)
      return PostAsync(AsyncFunction([work = std::move(work)]() mutable -> platform::async::Task<> {
        auto running = work();
        if (!running.IsValid()) throw platform::InvalidOperationException("The posted function returned no task.");
        co_await running;
      }));
    else
      return PostAsync(Action(std::move(work)));
  }

  /// Posts `action`, which holds an Action or an AsyncFunction; anything else (or an empty function)
  /// runs nothing and completes normally. Callable from any thread.
  static platform::async::Task<> PerformPostAsync(std::any action);

  /// Forgets the captured context and the initialisation, for tests that start from a fresh process.
  static void ResetForTests();

 private:
  static platform::async::Task<> PerformAction(std::any executedDelegate,
                                               platform::async::TaskCompletionSource<> completion);
};

}  // namespace tarvolin::foundation
