// Cooperative cancellation: a CancellationTokenSource hands out tokens; an operation that can be
// stopped takes a token as its last parameter and either polls it or registers a callback that wakes
// whatever it is blocked on. Cancelling runs the registered callbacks on the cancelling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/async/Clock.h"

namespace tarvolin::platform::async {

namespace detail {
struct CancellationState;
}

/// Keeps a callback registered with a token; unregisters it when destroyed. Unregistering waits for
/// the callback to finish when it is running on another thread at that moment.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(std::shared_ptr<detail::CancellationState> state, std::uint64_t id);
  CancellationRegistration(CancellationRegistration&& other) noexcept;
  CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
  CancellationRegistration(const CancellationRegistration&) = delete;
  CancellationRegistration& operator=(const CancellationRegistration&) = delete;
  ~CancellationRegistration();

  /// Removes the callback; true when it had not run yet.
  bool Unregister();

 private:
  std::weak_ptr<detail::CancellationState> state_;
  std::uint64_t id_ = 0;
};

class CancellationToken {
 public:
  /// A token that is never cancelled.
  CancellationToken() = default;
  static CancellationToken None() { return {}; }

  bool CanBeCanceled() const { return state_ != nullptr; }
  bool IsCancellationRequested() const;
  /// Throws OperationCanceledException when cancellation was requested.
  void ThrowIfCancellationRequested() const;
  /// Runs `callback` on cancellation (at once, on this thread, when already cancelled).
  [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancellationState> state_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource();
  CancellationToken Token() const;
  bool IsCancellationRequested() const;
  /// Requests cancellation and runs the registered callbacks on this thread; later calls do nothing.
  /// When callbacks fail, all still run and the first failure is rethrown afterwards.
  void Cancel();
  /// Cancels after `delay` on `clock` (the default clock when null).
  void CancelAfter(Clock::Duration delay, std::shared_ptr<Clock> clock = nullptr);

 private:
  std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace tarvolin::platform::async
