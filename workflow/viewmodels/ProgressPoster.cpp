/*
 * Keeps one report slot between the thread that reports and the user-interface thread that
 * applies, with one mutex guarding the slot and its two flags.
 */
#include "workflow/viewmodels/ProgressPoster.h"

#include "foundation/threading/SynchronizationContextProvider.h"

namespace tarvolin::workflow {

std::shared_ptr<ProgressPoster> ProgressPoster::Create(Apply apply) {
  return std::shared_ptr<ProgressPoster>(new ProgressPoster(std::move(apply)));
}

void ProgressPoster::Report(const ArchiveProgressCustom& progress) {
  {
    std::lock_guard lock(mutex_);
    if (detached_) return;
    latest_ = progress;
    if (pending_) return;
    pending_ = true;
  }
  auto self = shared_from_this();
  foundation::SynchronizationContextProvider::UIThreadSyncContext()->Post([self] { self->Deliver(); });
}

void ProgressPoster::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
}

void ProgressPoster::Deliver() {
  ArchiveProgressCustom progress;
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
    if (detached_) return;
    progress = latest_;
  }
  // Runs with the lock released, so the callback can call Report or Detach without deadlocking on
  // mutex_.
  apply_(progress);
}

}  // namespace tarvolin::workflow
