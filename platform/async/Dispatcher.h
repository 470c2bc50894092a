// The UI thread's work queue. A Dispatcher belongs to the thread that creates it and becomes that
// thread's current SynchronizationContext, so awaits made there resume there. Work posted from any
// thread runs on the owner thread, one item at a time, in posting order. The application runs the
// loop with Run(); tests pump it by hand with RunPending() and RunUntil().
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/async/Clock.h"
#include "platform/async/SynchronizationContext.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::platform::async {

class Dispatcher final : public SynchronizationContext, public std::enable_shared_from_this<Dispatcher> {
 public:
  /// Creates a dispatcher owned by the calling thread and makes it the thread's current context.
  static std::shared_ptr<Dispatcher> Create(std::shared_ptr<Clock> clock = nullptr);
  /// The dispatcher that owns the calling thread, or null.
  static std::shared_ptr<Dispatcher> ForCurrentThread();

  ~Dispatcher() override;

  /// Queues `work` for the owner thread. Callable from any thread; dropped unrun after Shutdown()
  /// (a coroutine waiting to resume here then fails its task as a broken promise). A failure thrown
  /// by the work goes to the unhandled-error handler (SetUnhandledErrorHandler), never out of the loop.
  void Post(std::function<void()> work) override;
  /// Queues `work`; the task completes after it ran (with its failure, if it failed).
  Task<> RunAsync(std::function<void()> work);
  bool HasThreadAccess() const;
  /// Whether work is queued. Callable from any thread.
  bool HasPending() const;
  /// Sets what Post() calls after queuing work, on the posting thread and outside the queue's lock,
  /// so a host that runs its own event loop (the desktop window's GLib loop) wakes up to pump the
  /// queue. It must be quick and must not block; null removes it.
  void SetWakeHandler(std::function<void()> handler);
  const std::shared_ptr<Clock>& GetClock() const { return clock_; }

  /// Runs one queued item without waiting; false when the queue was empty.
  bool RunOne();
  /// Runs queued items, including the ones they queue, until the queue is empty; returns how many.
  std::size_t RunPending();
  /// Pumps the queue, waiting for work posted from other threads, until `task` completes; returns its
  /// result or rethrows its failure. A task that cannot complete (no work queued or arriving) fails
  /// with TimeoutException after `watchdog` of real time instead of hanging.
  template <typename T>
  T RunUntil(const Task<T>& task, std::chrono::milliseconds watchdog = std::chrono::seconds(60)) {
    PumpUntil([&task] { return task.IsCompleted(); }, task.State().get(), watchdog);
    return task.Get();
  }
  /// Runs the loop until Shutdown() is called.
  void Run();
  /// Sleeps until work is queued, Shutdown() is called or `timeout` passed (no limit when absent), for
  /// loops that do more between items than Run(); true when work is queued.
  bool WaitForWork(std::optional<std::chrono::nanoseconds> timeout);
  bool IsShutDown() const;
  /// Ends Run(), drops the queued work and refuses later work.
  void Shutdown();

 private:
  explicit Dispatcher(std::shared_ptr<Clock> clock);
  void PumpUntil(const std::function<bool()>& done, detail::TaskStateBase* wakeOn,
                 std::chrono::milliseconds watchdog);
  void Execute(std::function<void()>& work);

  std::shared_ptr<Clock> clock_;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::shared_ptr<const std::function<void()>> wakeHandler_;
  bool shutdown_ = false;
  std::uint64_t wakeups_ = 0;
};

}  // namespace tarvolin::platform::async
