// Makes the signals that end a session (SIGTERM, SIGHUP) end the process even when the UI thread is
// busy and cannot take them. The presenters handle those signals on the UI thread, through the
// suspending path; this watchdog stands behind them: once such a signal has come, a thread of its
// own checks that the UI thread still answers. When it does not for a while (it runs something that
// does not return), or the orderly end takes far too long, the watchdog puts the terminal back (the
// presenter's `restore`) and ends the process as the signal would have.
//
// It leaves the orderly end to the presenters and never takes a signal from them: its handler runs
// before theirs and then calls theirs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tarvolin::platform::async {
class Dispatcher;
}

namespace tarvolin::platform::appmodel {

class ExitWatchdog {
 public:
  struct Limits {
    /// How long the UI thread may leave a question unanswered before it counts as stuck.
    std::chrono::milliseconds Unanswered{2000};
    /// How long an orderly end may take at most after the signal. Generous: a run being stopped
    /// cleans up what it half made while the UI thread answers, and must be let finish.
    std::chrono::milliseconds Ending{60000};
  };

  /// Call after the presenter installed its own handlers for `signals`. `restore` runs on the
  /// watchdog's thread just before the process ends that way (the UI thread may hold anything: it
  /// must only write to the terminal). One watchdog at a time.
  ExitWatchdog(std::shared_ptr<async::Dispatcher> dispatcher, std::vector<int> signals, std::function<void()> restore,
               Limits limits);
  ExitWatchdog(std::shared_ptr<async::Dispatcher> dispatcher, std::vector<int> signals, std::function<void()> restore)
      : ExitWatchdog(std::move(dispatcher), std::move(signals), std::move(restore), Limits{}) {}
  /// Puts the presenter's handlers back and stops the thread.
  ~ExitWatchdog();
  ExitWatchdog(const ExitWatchdog&) = delete;
  ExitWatchdog& operator=(const ExitWatchdog&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarvolin::platform::appmodel
