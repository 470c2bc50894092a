// A repeating timer whose Tick runs on a dispatcher's thread, timed by that dispatcher's clock.
// Stopping (also from inside Tick) prevents every later Tick; destroying the timer stops it.
#pragma once

#include <memory>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/core/Event.h"

namespace tarvolin::platform::async {

class DispatcherTimer {
 public:
  /// A timer for `dispatcher` (the calling thread's when null).
  explicit DispatcherTimer(std::shared_ptr<Dispatcher> dispatcher = nullptr);
  ~DispatcherTimer();
  DispatcherTimer(const DispatcherTimer&) = delete;
  DispatcherTimer& operator=(const DispatcherTimer&) = delete;

  Clock::Duration Interval() const;
  void SetInterval(Clock::Duration interval);
  bool IsEnabled() const;
  /// Starts the timer; on a running timer, starts the interval over.
  void Start();
  void Stop();

  /// Raised on the dispatcher's thread once per interval while enabled.
  Event<> Tick;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarvolin::platform::async
