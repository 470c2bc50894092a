// Where posted work runs. Each thread may have a current context: the UI thread's is its Dispatcher;
// thread-pool threads have none. Awaiting a task captures the current context and resumes there.
#pragma once

#include <functional>
#include <memory>

namespace tarvolin::platform::async {

class SynchronizationContext {
 public:
  virtual ~SynchronizationContext() = default;

  /// Queues `work` to run on this context; returns at once. Callable from any thread.
  virtual void Post(std::function<void()> work) = 0;

  /// The calling thread's context, or null.
  static std::shared_ptr<SynchronizationContext> Current();
  static void SetCurrent(std::shared_ptr<SynchronizationContext> context);
};

}  // namespace tarvolin::platform::async
