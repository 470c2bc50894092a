// One asynchronous engine run (open, unpack or create). The operation is handed out unstarted, so the
// caller attaches its Progress and Completed handlers first and then calls Start(): no report is lost.
// The work runs on the task runtime's thread pool, never on the caller's thread. Cancel() is
// cooperative: the run notices it at the next entry or data block, and a run waiting for a password is
// woken at once; it then ends with status Canceled. After completion the
// status, the error and (for an open) the result stay readable; the handlers are dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/archive/ArchiveProgress.h"
#include "platform/async/Cancellation.h"
#include "platform/core/AsyncStatus.h"
#include "platform/core/Event.h"

namespace tarvolin::platform::archive {

class Archive;

class ArchiveOperation : public std::enable_shared_from_this<ArchiveOperation> {
 public:
  using Work = std::function<void(ArchiveOperation&)>;

  static std::shared_ptr<ArchiveOperation> Create(Work work);
  virtual ~ArchiveOperation() = default;
  ArchiveOperation(const ArchiveOperation&) = delete;
  ArchiveOperation& operator=(const ArchiveOperation&) = delete;

  /// Raised on the worker thread, one report at a time.
  Event<const ArchiveProgress&> Progress;
  /// Raised once on the worker thread with the final status.
  Event<AsyncStatus> Completed;

  /// Starts the work on a thread-pool thread; a second call does nothing.
  void Start();
  /// Asks the run to stop; safe from any thread, including a Progress handler.
  void Cancel() noexcept;
  bool IsCancellationRequested() const { return cancellation_.IsCancellationRequested(); }
  /// Cancelled by Cancel(); what a blocked step of the run registers with to be woken.
  async::CancellationToken Token() const { return cancellation_.Token(); }

  AsyncStatus Status() const;
  /// The failure of a run that ended with Error (null otherwise).
  std::exception_ptr Error() const;
  /// The HRESULT of that failure; 0 when there is none.
  std::int32_t ErrorCode() const;
  /// Waits until the run has finished; false when `timeout` passed first.
  bool Wait(std::chrono::milliseconds timeout) const;
  /// Drops the handlers; the run itself is not stopped (call Cancel for that).
  void Close();

  /// Worker side: raises Progress.
  void ReportProgress(const ArchiveProgress& progress) { Progress.Invoke(progress); }
  /// Worker side: throws OperationCanceledException when cancellation was asked.
  void ThrowIfCanceled() const;

 protected:
  explicit ArchiveOperation(Work work) : work_(std::move(work)) {}
  void SetWork(Work work) { work_ = std::move(work); }

 private:
  void Run();

  Work work_;
  std::atomic<bool> started_{false};
  async::CancellationTokenSource cancellation_;
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  AsyncStatus status_ = AsyncStatus::Started;
  bool done_ = false;
  std::exception_ptr error_;
};

/// The open operation; its result is the opened Archive.
class OpenArchiveOperation final : public ArchiveOperation {
 public:
  static std::shared_ptr<OpenArchiveOperation> Create(std::function<std::shared_ptr<Archive>(ArchiveOperation&)> work);
  /// The opened archive; throws InvalidOperationException unless the run completed.
  std::shared_ptr<Archive> GetResults() const;

 private:
  explicit OpenArchiveOperation(Work work) : ArchiveOperation(std::move(work)) {}
  std::shared_ptr<Archive> result_;
};

}  // namespace tarvolin::platform::archive
