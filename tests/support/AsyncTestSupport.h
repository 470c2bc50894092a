// A test's UI thread: a manual clock installed as the process default, and a dispatcher owned by the
// test thread that uses it. Tests move time with Advance() and pump with RunPending()/RunUntil().
#pragma once

#include <memory>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/SynchronizationContext.h"

namespace tarvolin::testing {

class UiThreadScope {
 public:
  UiThreadScope()
      : clock(std::make_shared<platform::async::ManualClock>()),
        previousClock(platform::async::Clock::Default()) {
    platform::async::Clock::SetDefault(clock);
    dispatcher = platform::async::Dispatcher::Create(clock);
  }
  ~UiThreadScope() {
    try {
      dispatcher->RunPending();
    } catch (...) {
    }
    platform::async::SynchronizationContext::SetCurrent(nullptr);
    platform::async::Clock::SetDefault(previousClock);
  }
  UiThreadScope(const UiThreadScope&) = delete;
  UiThreadScope& operator=(const UiThreadScope&) = delete;

  /// Moves time on and runs what became due on the dispatcher.
  void Advance(platform::async::Clock::Duration span) {
    clock->Advance(span);
    dispatcher->RunPending();
  }

  std::shared_ptr<platform::async::ManualClock> clock;
  std::shared_ptr<platform::async::Clock> previousClock;
  std::shared_ptr<platform::async::Dispatcher> dispatcher;
};

}  // namespace tarvolin::testing
