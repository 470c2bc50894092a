// The state of a page's run: its phase, its stop and its progress subscription (see RunState.h).
#include "workflow/viewmodels/RunState.h"

#include <utility>

namespace tarvolin::workflow {

void RunState::Begin() {
  phase_ = Phase::Preparing;
  stop_ = std::make_shared<platform::async::CancellationTokenSource>();
  passwordAsked_ = false;
  engineReturned_ = false;
}

void RunState::Cancel() {
  if (stop_) stop_->Cancel();
}

void RunState::AttachProgress(std::shared_ptr<ProgressPoster> poster, BridgeUnsubscribe subscription) {
  ReleaseProgress();
  poster_ = std::move(poster);
  progress_ = std::move(subscription);
}

// Each member is emptied before its old value is used, so a repeated call finds nothing to do. The
// subscription goes first, then the poster is detached.
void RunState::ReleaseProgress() {
  if (progress_) std::exchange(progress_, nullptr)();
  if (poster_) std::exchange(poster_, nullptr)->Detach();
}

void RunState::EngineReturned() {
  ReleaseProgress();
  stop_ = nullptr;
  engineReturned_ = true;
  // A return that comes after End() leaves the phase at Idle, so an ended run does not look as if
  // it goes again.
  if (phase_ != Phase::Idle) phase_ = Phase::Finishing;
}

void RunState::End() {
  ReleaseProgress();
  stop_ = nullptr;
  phase_ = Phase::Idle;
}

}  // namespace tarvolin::workflow
