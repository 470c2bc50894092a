// The pages whose run (a pack or an unpack) may be going, for what ends the whole application: closing
// the window asks the question the page asks before it is left, and an end the session forces (SIGTERM,
// SIGHUP) stops the run as the Stop command does and waits until it has cleaned up, so that nothing
// half made is left behind.
#pragma once

#include <memory>

#include "platform/async/Task.h"

namespace tarvolin::workflow {

class IRunningPage {
 public:
  virtual ~IRunningPage() = default;
  /// Whether a run goes (a finished run's message does not count). UI thread.
  virtual bool IsRunGoing() const = 0;
  /// The question the page asks before it is left while its run goes; on Yes the run is stopped.
  /// Completes with the answer. UI thread.
  virtual platform::async::Task<bool> AskToStopRunAsync() = 0;
  /// Stops the run as the Stop command does; completes once the run has returned. UI thread.
  virtual platform::async::Task<> StopRunAsync() = 0;
  /// The page's last run (empty before the first). UI thread.
  virtual const platform::async::Task<>& CurrentRun() const = 0;
};

class RunningPages {
 public:
  /// Makes `page` known for as long as it lives. UI thread.
  static void Add(const std::shared_ptr<IRunningPage>& page);
  /// Before the person closes the application: true when no run goes, or when the person agreed to
  /// stop them (they are stopped then); false when a run is to go on. UI thread.
  static platform::async::Task<bool> ConfirmCloseAsync();
  /// Before the application ends: stops every run going and waits until each has returned. UI thread.
  static platform::async::Task<> StopAllAsync();
  /// Completes once no run goes (at once when none does): an archive handed over during a run waits
  /// for it instead of leaving its page. Never faults. UI thread.
  static platform::async::Task<> WhenNoRunGoesAsync();
  /// For a page's StopRunAsync: completes once `run` (empty: none) has returned, whatever its end (a
  /// failure was reported where the run was started).
  static platform::async::Task<> RunEndedAsync(platform::async::Task<> run);
};

}  // namespace tarvolin::workflow
