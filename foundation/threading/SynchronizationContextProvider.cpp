/*
 * Hands work from any thread to one remembered synchronization context and reports the outcome
 * through a task. A post first waits for a signal that the first successful Initialize completes,
 * then reads the context, posts the work and awaits a completion source. PerformAction runs on
 * that context and settles the source, so a failure reaches the awaiting caller. Context, flag and
 * signal share one mutex, which is not held while waiters or posted work run.
 */
#include "foundation/threading/SynchronizationContextProvider.h"

#include <atomic>
#include <mutex>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

using platform::async::SynchronizationContext;
using platform::async::Task;
using platform::async::TaskCompletionSource;

namespace {

// The static state is read from any thread (posts) while the UI thread may replace the context, so
// it sits behind one mutex.
struct ProviderState {
  std::mutex mutex;
  TaskCompletionSource<> initializedTaskSource;
  bool isInitialized = false;
  std::shared_ptr<SynchronizationContext> syncContext;
};

// Allocated once and never deleted, so a post made during static destruction still finds a live
// mutex.
ProviderState& State() {
  static auto* state = new ProviderState();
  return *state;
}

Task<> InitializedSignal() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.initializedTaskSource.GetTask();
}

}  // namespace

void SynchronizationContextProvider::Initialize() {
  auto context = SynchronizationContext::Current();
  // A call from a thread without a context must not throw away the UI context captured before.
  if (!context)
    throw platform::InvalidOperationException("Initialization must be called only from user interface thread.");
  auto& state = State();
  TaskCompletionSource<> toComplete;
  bool first = false;
  {
    std::lock_guard lock(state.mutex);
    state.syncContext = std::move(context);
    if (!state.isInitialized) {
      state.isInitialized = true;
      first = true;
      // Copies share one completion state, so completing this copy after the lock is released
      // finishes the task the waiting posts hold.
      toComplete = state.initializedTaskSource;
    }
  }
  // Outside the lock: the waiting posts continue inline here and read the state again.
  if (first) toComplete.TrySetResult();
}

bool SynchronizationContextProvider::IsInitialized() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.isInitialized;
}

std::shared_ptr<SynchronizationContext> SynchronizationContextProvider::UIThreadSyncContext() {
  // Neither call may move under the lock below: both take the same non-recursive mutex.
  if (!IsInitialized()) Initialize();
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.syncContext;
}

void SynchronizationContextProvider::SetUIThreadSyncContext(std::shared_ptr<SynchronizationContext> context) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // Leaves isInitialized alone: posts still wait for Initialize, and once it has run, a null
  // context set here makes them throw.
  state.syncContext = std::move(context);
}

Task<> SynchronizationContextProvider::PostAsync(Action action) { return PerformPostAsync(std::move(action)); }

Task<> SynchronizationContextProvider::PostAsync(AsyncFunction asyncFunction) {
  return PerformPostAsync(std::move(asyncFunction));
}

Task<> SynchronizationContextProvider::PerformPostAsync(std::any action) {
  TaskCompletionSource<> completion;
  co_await InitializedSignal().ConfigureAwait(false);
  std::shared_ptr<SynchronizationContext> context;
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    context = state.syncContext;
  }
  if (!context) throw platform::InvalidOperationException("There is no user interface context to post to.");
  context->Post([action = std::move(action), completion] { (void)PerformAction(action, completion); });
  co_await completion.GetTask();
}

// Takes both parameters by value because the coroutine can outlive the posted lambda: the async
// function's captures must live until its task ends. The caller discards the returned task, so
// completion alone carries the outcome.
Task<> SynchronizationContextProvider::PerformAction(std::any executedDelegate, TaskCompletionSource<> completion) {
  std::exception_ptr failure;
  bool canceled = false;
  try {
    if (auto* asyncFunction = std::any_cast<AsyncFunction>(&executedDelegate)) {
      if (*asyncFunction) {
        auto running = (*asyncFunction)();
        if (!running.IsValid()) throw platform::InvalidOperationException("The posted function returned no task.");
        co_await running;
      }
    } else if (auto* action = std::any_cast<Action>(&executedDelegate)) {
      if (*action) (*action)();
    }
  } catch (const platform::OperationCanceledException&) {
    canceled = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (canceled) completion.TrySetCanceled();
  else if (failure) completion.TrySetException(failure);
  else completion.TrySetResult();
}

void SynchronizationContextProvider::ResetForTests() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // A completed source cannot be reset; keeping it would let posts through before the next
  // capture.
  state.initializedTaskSource = TaskCompletionSource<>();
  state.isInitialized = false;
  state.syncContext = nullptr;
}

}  // namespace tarvolin::foundation
