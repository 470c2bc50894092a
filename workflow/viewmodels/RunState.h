// The state of one page's run (a pack or an unpack) while it goes: where it is (preparing, in the
// engine, finishing its bookkeeping), its stop, and its progress on the bridge. A run begins with
// Begin() and ends with End(), which drops the stop and detaches the progress however the run ends;
// a RunState::Scope ends it when the run's code leaves, on every path. What the page shows of a run
// (its "now packing" or "now unpacking" flag, which a finished run keeps until the person closes its
// message) is the page's own.
//
// UI thread, except that the progress handler it holds is called on the engine's thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/async/Cancellation.h"
#include "workflow/viewmodels/BridgeEvents.h"
#include "workflow/viewmodels/ProgressPoster.h"

namespace tarvolin::workflow {

class RunState {
 public:
  enum class Phase {
    Idle,       // no run goes
    Preparing,  // checks, questions and folders before the engine is started
    Engine,     // the engine works; the stop reaches it
    Finishing,  // the engine has returned its result: only bookkeeping remains
  };

  /// Ends the run when it leaves scope, whatever way it leaves, and then runs the page's own end
  /// (what the page shows of a run going, its busy count).
  class Scope {
   public:
    Scope(RunState& state, std::function<void()> pageEnd) : state_(state), pageEnd_(std::move(pageEnd)) {}
    ~Scope() {
      state_.End();
      if (pageEnd_) pageEnd_();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunState& state_;
    std::function<void()> pageEnd_;
  };

  Phase CurrentPhase() const { return phase_; }
  bool IsGoing() const { return phase_ != Phase::Idle; }
  /// The engine has returned the last run's result: what remains of that run is bookkeeping (and
  /// stays so after it, until the next run begins).
  bool EngineEnded() const { return engineReturned_; }
  /// The person stopped the run (it may still be ending).
  bool IsStopRequested() const { return stop_ && stop_->IsCancellationRequested(); }
  /// The run asked the person for a password.
  bool PasswordAsked() const { return passwordAsked_; }
  /// Counts only while the run has not had the engine's result yet.
  void SetPasswordAsked() {
    if (phase_ == Phase::Preparing || phase_ == Phase::Engine) passwordAsked_ = true;
  }

  /// A run begins: preparing, with a stop of its own.
  void Begin();
  /// The stop the engine is handed.
  const std::shared_ptr<platform::async::CancellationTokenSource>& Stop() const { return stop_; }
  /// Asks the run to stop; the engine notices at its next report. Nothing when no run goes.
  void Cancel();
  /// The run's progress: `poster` hears the bridge's reports through `subscription`, which the end of
  /// the run (or ReleaseProgress) detaches.
  void AttachProgress(std::shared_ptr<ProgressPoster> poster, BridgeUnsubscribe subscription);
  const std::shared_ptr<ProgressPoster>& Poster() const { return poster_; }
  /// No more progress is shown for this run (it is stopped, or the page reset).
  void ReleaseProgress();
  /// The engine started.
  void EngineStarted() { phase_ = Phase::Engine; }
  /// The engine returned: the progress goes, and the stop no longer reaches anything.
  void EngineReturned();
  /// The run is over: idle again, nothing of it left attached.
  void End();

 private:
  Phase phase_ = Phase::Idle;
  std::shared_ptr<platform::async::CancellationTokenSource> stop_;
  std::shared_ptr<ProgressPoster> poster_;
  BridgeUnsubscribe progress_;
  bool passwordAsked_ = false;
  bool engineReturned_ = false;
};

}  // namespace tarvolin::workflow
