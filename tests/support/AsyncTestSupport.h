// A test's UI thread: a manual clock installed as the process default, and a dispatcher owned by the
// test thread that uses it. Tests move time with Advance() and pump with RunPending()/RunUntil().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/SynchronizationContext.h"
#include "platform/core/Exceptions.h"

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

/// Runs `body` on a thread of its own and tells whether it finished within `watchdog`. A body that
/// deadlocks is left behind, so that a test of a deadlock fails instead of hanging the suite.
inline bool FinishesWithin(std::function<void()> body, std::chrono::seconds watchdog = std::chrono::seconds(30)) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::thread runner([body = std::move(body), done] {
    body();
    done->set_value();
  });
  if (finished.wait_for(watchdog) != std::future_status::ready) {
    runner.detach();
    return false;
  }
  runner.join();
  return true;
}

/// Waits for `task` and gives the HResult it failed with (that of success when it did not fail).
template <typename Task>
std::int32_t FailureOf(const Task& task) {
  task.Wait();
  return platform::HResultOf(task.Exception());
}

}  // namespace tarvolin::testing
