/*
 * Ties the release of a file lock to the end of a stream's life: the constructor takes over both,
 * and the destructor goes through the same disposal as an explicit call.
 */
#include "foundation/files/SynchronizedStream.h"

namespace tarvolin::foundation::files {

SynchronizedStream::SynchronizedStream(std::shared_ptr<platform::io::Stream> stream,
                                       std::shared_ptr<AsyncLockReleaser> releaser)
    : accessLocker_(std::move(releaser)) {
  SetInternalStream(std::move(stream));
}

SynchronizedStream::~SynchronizedStream() {
  try {
    // Called here because a base class destructor could no longer reach this class's DisposeCore.
    Dispose();
  } catch (...) {
    // A destructor cannot report; the lock has been released all the same.
  }
}

void SynchronizedStream::DisposeCore() {
  std::exception_ptr failure;
  try {
    WrapperStream::DisposeCore();
  } catch (...) {
    // Kept until the lock is released, then rethrown.
    failure = std::current_exception();
  }
  if (accessLocker_) accessLocker_->Dispose();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvolin::foundation::files
