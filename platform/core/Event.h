// A multicast event in the style of .NET events: handlers are added and removed by token from any
// thread; raising calls the handlers present when it starts, on the raising thread, so a handler may
// add or remove handlers (its own included) while it runs. A handler removed before its turn comes is
// not called, even within a dispatch already under way (its owner may be gone by then); one already
// running on another thread when it is removed finishes. A handler's failure passes to the raiser and
// stops the remaining handlers, as with a multicast delegate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvolin::platform {

/// Identifies one added handler; 0 is never handed out.
using EventToken = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  EventToken Add(Handler handler) {
    std::lock_guard lock(mutex_);
    EventToken token = ++lastToken_;
    auto next = std::make_shared<List>(handlers_ ? *handlers_ : List{});
    next->emplace_back(token, std::make_shared<Slot>(std::move(handler)));
    handlers_ = std::move(next);
    return token;
  }

  /// Removes the handler added under `token`; an unknown token is ignored.
  void Remove(EventToken token) {
    std::lock_guard lock(mutex_);
    if (!handlers_) return;
    auto next = std::make_shared<List>();
    for (const auto& entry : *handlers_) {
      if (entry.first == token) {
        entry.second->removed.store(true, std::memory_order_release);
        continue;
      }
      next->push_back(entry);
    }
    handlers_ = next->empty() ? nullptr : std::move(next);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    if (handlers_)
      for (const auto& entry : *handlers_) entry.second->removed.store(true, std::memory_order_release);
    handlers_.reset();
  }

  bool HasHandlers() const {
    std::lock_guard lock(mutex_);
    return handlers_ != nullptr;
  }

  std::size_t HandlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_ ? handlers_->size() : 0;
  }

  /// Calls every handler present when the call starts; returns false when there was none.
  template <typename... CallArgs>
  bool Invoke(CallArgs&&... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    if (!snapshot) return false;
    for (const auto& entry : *snapshot)
      if (!entry.second->removed.load(std::memory_order_acquire)) entry.second->handler(args...);
    return true;
  }

  template <typename... CallArgs>
  bool operator()(CallArgs&&... args) const {
    return Invoke(std::forward<CallArgs>(args)...);
  }

 private:
  struct Slot {
    explicit Slot(Handler h) : handler(std::move(h)) {}
    Handler handler;
    std::atomic<bool> removed{false};
  };
  using List = std::vector<std::pair<EventToken, std::shared_ptr<Slot>>>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> handlers_;
  EventToken lastToken_ = 0;
};

/// Removes its handler from an event when destroyed (for subscribers that may die first).
class EventSubscription {
 public:
  EventSubscription() = default;
  template <typename... Args>
  EventSubscription(Event<Args...>& event, EventToken token)
      : remove_([&event, token] { event.Remove(token); }) {}
  EventSubscription(EventSubscription&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
  EventSubscription& operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      remove_ = std::exchange(other.remove_, {});
    }
    return *this;
  }
  ~EventSubscription() { Reset(); }
  void Reset() {
    if (remove_) std::exchange(remove_, {})();
  }

 private:
  std::function<void()> remove_;
};

}  // namespace tarvolin::platform
