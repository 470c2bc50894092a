#include "platform/archive/ArchiveOperation.h"

#include "platform/async/ThreadPool.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::archive {

std::shared_ptr<ArchiveOperation> ArchiveOperation::Create(Work work) {
  return std::shared_ptr<ArchiveOperation>(new ArchiveOperation(std::move(work)));
}

void ArchiveOperation::Start() {
  if (started_.exchange(true)) return;
  // The work item keeps the operation alive until it has finished, whoever else lets go of it.
  async::ThreadPool::Default().Post([self = shared_from_this()] { self->Run(); });
}

void ArchiveOperation::Cancel() noexcept {
  try {
    cancellation_.Cancel();
  } catch (...) {
    // The engine registers only wake-ups, which do not fail.
  }
}

void ArchiveOperation::Run() {
  AsyncStatus status = AsyncStatus::Completed;
  std::exception_ptr error;
  try {
    ThrowIfCanceled();
    work_(*this);
  } catch (const OperationCanceledException&) {
    status = AsyncStatus::Canceled;
  } catch (...) {
    status = AsyncStatus::Error;
    error = std::current_exception();
  }
  work_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    status_ = status;
    error_ = error;
  }
  try {
    Completed.Invoke(status);
  } catch (...) {
    // A failing completion handler must not take the worker (and the process) down.
  }
  Progress.Clear();
  Completed.Clear();
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_.notify_all();
}

AsyncStatus ArchiveOperation::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::exception_ptr ArchiveOperation::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::int32_t ArchiveOperation::ErrorCode() const {
  auto error = Error();
  return error ? HResultOf(error) : 0;
}

bool ArchiveOperation::Wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, timeout, [this] { return done_; });
}

void ArchiveOperation::Close() {
  Progress.Clear();
  Completed.Clear();
}

void ArchiveOperation::ThrowIfCanceled() const {
  if (cancellation_.IsCancellationRequested()) throw OperationCanceledException();
}

std::shared_ptr<OpenArchiveOperation> OpenArchiveOperation::Create(
    std::function<std::shared_ptr<Archive>(ArchiveOperation&)> work) {
  auto op = std::shared_ptr<OpenArchiveOperation>(new OpenArchiveOperation(nullptr));
  // The result lands in the operation before its status (and so before the completion handlers).
  OpenArchiveOperation* raw = op.get();
  op->SetWork([raw, work = std::move(work)](ArchiveOperation& self) { raw->result_ = work(self); });
  return op;
}

std::shared_ptr<Archive> OpenArchiveOperation::GetResults() const {
  if (Status() != AsyncStatus::Completed)
    throw InvalidOperationException("The archive was not opened: the operation did not complete.");
  return result_;
}

}  // namespace tarvolin::platform::archive
