// The one clock that timers, delays, dispatcher timers and storyboards run on. The application uses
// the system clock; tests install a ManualClock and move time by hand, so nothing waits on wall time.
// A clock fires a timer's callback once, on a thread of its choosing (the system clock's timer thread,
// or the thread that advances a manual clock); callbacks must be short and must not block.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tarvolin::platform::async {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
  using UtcTime = std::chrono::system_clock::time_point;
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;

  /// Monotonic time, for intervals and timers.
  virtual TimePoint Now() const = 0;
  /// Calendar time in UTC, for dates the application stores.
  virtual UtcTime UtcNow() const = 0;
  /// Calls `callback` once when `due` has come (at once, on a later tick, when it already has).
  virtual TimerId Schedule(TimePoint due, std::function<void()> callback) = 0;
  /// Drops a pending timer; false when it already fired or was never scheduled.
  virtual bool CancelTimer(TimerId id) = 0;

  TimerId ScheduleAfter(Duration delay, std::function<void()> callback) {
    return Schedule(Now() + delay, std::move(callback));
  }

  /// The process-wide clock (the system clock unless a test installed another).
  static std::shared_ptr<Clock> Default();
  static void SetDefault(std::shared_ptr<Clock> clock);
  /// True on a clock's own timer thread, where callbacks run that must not block.
  static bool IsTimerThread();
};

/// Real time: timers fire on one background timer thread.
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  TimePoint Now() const override;
  UtcTime UtcNow() const override;
  TimerId Schedule(TimePoint due, std::function<void()> callback) override;
  bool CancelTimer(TimerId id) override;

  /// For the end of the process: stops and joins the timer thread of every system clock, once the
  /// callback it runs has returned; no timer fires afterwards, in this clock or in one made later
  /// (timers are still taken, and kept, never fired).
  static void StopTimerThreads();

 private:
  struct Impl;
  friend class TimerThreads;
  std::unique_ptr<Impl> impl_;
};

/// Hand-driven time for tests: nothing happens until Advance() is called.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(UtcTime utcStart = UtcTime(std::chrono::seconds(1767225600)));  // 2026-01-01
  TimePoint Now() const override;
  UtcTime UtcNow() const override;
  TimerId Schedule(TimePoint due, std::function<void()> callback) override;
  bool CancelTimer(TimerId id) override;

  /// Moves time forward, firing due timers in order of their due time on the calling thread; timers
  /// that those callbacks schedule within the span fire too.
  void Advance(Duration span);
  /// Sets the calendar time without moving monotonic time.
  void SetUtcNow(UtcTime utc);
  std::size_t PendingTimers() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  UtcTime utcAtZero_;
  TimerId lastId_ = 0;
  std::multimap<std::pair<TimePoint, TimerId>, std::function<void()>> timers_;
};

}  // namespace tarvolin::platform::async
