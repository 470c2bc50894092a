// Hands the engine's progress reports to the user-interface thread without flooding it: a report
// replaces the one still waiting, and at most one update is queued at any time, so an archive of a
// hundred thousand small entries costs a handful of posts, never a queue that grows with the archive.
// The update that runs applies the latest report, so what is shown is always the newest state.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "workflow/models/ArchiveProgressCustom.h"

namespace tarvolin::workflow {

class ProgressPoster : public std::enable_shared_from_this<ProgressPoster> {
 public:
  using Apply = std::function<void(const ArchiveProgressCustom&)>;

  /// `apply` runs on the user-interface thread (the synchronization context of the UI thread).
  static std::shared_ptr<ProgressPoster> Create(Apply apply);

  /// Any thread: keeps `progress` as the latest report and queues one update unless one is waiting.
  void Report(const ArchiveProgressCustom& progress);
  /// Any thread: updates queued or reported later do nothing.
  void Detach();

 private:
  explicit ProgressPoster(Apply apply) : apply_(std::move(apply)) {}
  void Deliver();

  std::mutex mutex_;
  Apply apply_;
  ArchiveProgressCustom latest_;
  bool pending_ = false;
  bool detached_ = false;
};

}  // namespace tarvolin::workflow
