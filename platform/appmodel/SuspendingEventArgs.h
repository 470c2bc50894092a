// The arguments of the application's Suspending event. A handler that must finish asynchronous work
// before the process may be suspended (or end) takes a deferral and completes it when done; the
// suspension waits for every deferral taken.
#pragma once

#include <atomic>
#include <memory>

#include "platform/async/TaskCompletionSource.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform::appmodel {

namespace detail {
/// Counts the open deferrals of one suspension; the raiser holds one until every handler has run.
class SuspensionState {
 public:
  SuspensionState() = default;
  void Enter() { ++open_; }
  void Leave() {
    if (--open_ == 0) done_.TrySetResult();
  }
  async::Task<> Completion() const { return done_.GetTask(); }

 private:
  std::atomic<int> open_{0};
  async::TaskCompletionSource<> done_;
};
}  // namespace detail

class SuspendingDeferral {
 public:
  explicit SuspendingDeferral(std::shared_ptr<detail::SuspensionState> state) : state_(std::move(state)) {
    state_->Enter();
  }
  ~SuspendingDeferral() = default;
  SuspendingDeferral(const SuspendingDeferral&) = delete;
  SuspendingDeferral& operator=(const SuspendingDeferral&) = delete;
  /// Tells the application this handler's work is done; later calls do nothing. Any thread.
  void Complete() {
    if (!completed_.exchange(true)) state_->Leave();
  }

 private:
  std::shared_ptr<detail::SuspensionState> state_;
  std::atomic<bool> completed_{false};
};

class SuspendingOperation {
 public:
  explicit SuspendingOperation(std::shared_ptr<detail::SuspensionState> state) : state_(std::move(state)) {}
  std::shared_ptr<SuspendingDeferral> GetDeferral() const {
    return std::make_shared<SuspendingDeferral>(state_);
  }

 private:
  std::shared_ptr<detail::SuspensionState> state_;
};

class SuspendingEventArgs : public EventArgs {
 public:
  explicit SuspendingEventArgs(std::shared_ptr<detail::SuspensionState> state)
      : operation_(std::move(state)) {}
  const appmodel::SuspendingOperation& SuspendingOperation() const { return operation_; }

 private:
  appmodel::SuspendingOperation operation_;
};

}  // namespace tarvolin::platform::appmodel
