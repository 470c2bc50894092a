/*
 * Forwards stream calls to one file stream that an original and its clones share, together with
 * the file's lock. Each object has its own disposed flag under its own mutex, while the shared
 * holder count has another; the Dispose that brings the count to zero closes the file and then
 * releases the lock.
 */
#include "foundation/files/RandomAccessSynchronizedStream.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

RandomAccessSynchronizedStream::RandomAccessSynchronizedStream(
    std::shared_ptr<platform::storage::IRandomAccessStream> stream,
    std::shared_ptr<AsyncLockReleaser> releaser)
    : shared_(std::make_shared<Shared>()) {
  if (!stream) throw platform::ArgumentNullException("stream");
  shared_->stream = std::move(stream);
  shared_->releaser = std::move(releaser);
}

const std::shared_ptr<platform::storage::IRandomAccessStream>&
RandomAccessSynchronizedStream::InternalStream() const noexcept {
  return shared_->stream;
}

const std::shared_ptr<AsyncLockReleaser>& RandomAccessSynchronizedStream::AccessLocker() const noexcept {
  return shared_->releaser;
}

bool RandomAccessSynchronizedStream::IsDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

platform::storage::IRandomAccessStream& RandomAccessSynchronizedStream::Inner() const {
  // The check is per object: a disposed original refuses calls while its clone still works.
  if (IsDisposed()) throw platform::ObjectDisposedException("The stream has been closed.");
  return *shared_->stream;
}

std::shared_ptr<platform::storage::IRandomAccessStream> RandomAccessSynchronizedStream::CloneStream() {
  if (IsDisposed()) throw platform::ObjectDisposedException("The stream has been closed.");
  std::lock_guard lock(shared_->mutex);
  // Another thread may have disposed this object since the check above; a count of zero means the
  // file is already closing and cannot be shared again.
  if (shared_->holders == 0) throw platform::ObjectDisposedException("The stream has been closed.");
  ++shared_->holders;
  return std::shared_ptr<RandomAccessSynchronizedStream>(new RandomAccessSynchronizedStream(shared_));
}

void RandomAccessSynchronizedStream::Dispose() {
  {
    std::lock_guard lock(mutex_);
    // A repeated Dispose must not give up a second share, or the file would close under a
    // remaining clone.
    if (disposed_) return;
    disposed_ = true;
  }
  {
    std::lock_guard lock(shared_->mutex);
    if (--shared_->holders > 0) return;
  }
  // The last holder: the file stream closes before the lock lets the next user in.
  shared_->stream->Dispose();
  if (shared_->releaser) shared_->releaser->Dispose();
}

}  // namespace tarvolin::foundation::files
