/*
 * Implements cancellation as one shared state that sources and tokens own jointly and
 * registrations watch weakly. Register() files a callback in the state's map, or runs it at once
 * when cancellation has already happened. Cancel() sets the flag, then takes callbacks out one at
 * a time and runs them with the mutex released, while Unregister() removes a waiting callback or
 * waits for the one in progress.
 */
#include "platform/async/Cancellation.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::async {

namespace detail {
struct CancellationState {
  std::mutex mutex;
  std::condition_variable callbackDone;
  bool canceled = false;
  // Ids start at 1 because Register() increments first, which leaves 0 free to mean "no callback"
  // in executingId and in a registration's id_.
  std::uint64_t lastId = 0;
  std::map<std::uint64_t, std::function<void()>> callbacks;
  std::uint64_t executingId = 0;
  std::thread::id cancelingThread;
};
}  // namespace detail

CancellationRegistration::CancellationRegistration(std::shared_ptr<detail::CancellationState> state,
                                                   std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
  if (this != &other) {
    // The old callback has to go first: overwriting state_ and id_ would lose the handle needed to
    // remove it.
    Unregister();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancellationRegistration::~CancellationRegistration() { Unregister(); }

bool CancellationRegistration::Unregister() {
  auto state = state_.lock();
  state_.reset();
  // With both fields cleared, a second call, such as the destructor's after an explicit
  // Unregister(), returns false without touching the map.
  const auto id = std::exchange(id_, 0);
  if (!state || id == 0) return false;
  std::unique_lock lock(state->mutex);
  if (auto node = state->callbacks.extract(id)) {
    // The callback's captures are released after the lock: their destructors may use the token.
    lock.unlock();
    return true;
  }
  // The callback may be running right now on the cancelling thread: wait for it, unless we are that
  // thread (a callback that unregisters itself).
  if (state->cancelingThread != std::this_thread::get_id())
    state->callbackDone.wait(lock, [&] { return state->executingId != id; });
  return false;
}

bool CancellationToken::IsCancellationRequested() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->canceled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
  if (IsCancellationRequested()) throw OperationCanceledException();
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
  if (!state_) return {};
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->canceled) {
      auto id = ++state_->lastId;
      state_->callbacks.emplace(id, std::move(callback));
      return CancellationRegistration(state_, id);
    }
  }
  // Runs with the lock released, so the callback may use the token; a failure goes to the caller
  // of Register().
  callback();
  return {};
}

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<detail::CancellationState>()) {}

CancellationToken CancellationTokenSource::Token() const { return CancellationToken(state_); }

bool CancellationTokenSource::IsCancellationRequested() const { return Token().IsCancellationRequested(); }

void CancellationTokenSource::Cancel() {
  std::exception_ptr firstFailure;
  std::unique_lock lock(state_->mutex);
  if (state_->canceled) return;
  state_->canceled = true;
  state_->cancelingThread = std::this_thread::get_id();
  // begin() is read afresh on each pass because callbacks may unregister others while the lock is
  // released. Register() adds nothing once `canceled` is set, so the map only shrinks, and lower
  // ids, registered earlier, run first.
  while (!state_->callbacks.empty()) {
    auto first = state_->callbacks.begin();
    auto id = first->first;
    auto callback = std::move(first->second);
    state_->callbacks.erase(first);
    state_->executingId = id;
    lock.unlock();
    try {
      callback();
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
    // Release what the callback holds before relocking: its captures may unregister other callbacks.
    callback = nullptr;
    lock.lock();
    state_->executingId = 0;
    state_->callbackDone.notify_all();
  }
  state_->cancelingThread = {};
  lock.unlock();
  if (firstFailure) std::rethrow_exception(firstFailure);
}

void CancellationTokenSource::CancelAfter(Clock::Duration delay, std::shared_ptr<Clock> clock) {
  if (!clock) clock = Clock::Default();
  // Held weakly, so a pending delay doesn't keep the state alive; a surviving token is enough for
  // the cancellation to happen after the source is gone.
  std::weak_ptr<detail::CancellationState> weak = state_;
  clock->ScheduleAfter(delay, [weak] {
    if (auto state = weak.lock()) {
      CancellationTokenSource source;
      source.state_ = state;
      try {
        source.Cancel();
      } catch (...) {
        ReportUnhandledError(std::current_exception());
      }
    }
  });
}

}  // namespace tarvolin::platform::async
