// SynchronizedStream: the byte stream the file system provider hands out for an open file. It holds
// the file's lock for as long as it is open: disposing it first disposes the wrapped stream (so its
// buffered bytes reach the file) and then releases the lock, once, however often it is disposed. The
// lock is released even when writing the last bytes fails; that failure is then raised from Dispose.
#pragma once

#include <memory>

#include "foundation/files/WrapperStream.h"
#include "foundation/threading/AsyncLockReleaser.h"

namespace tarvolin::foundation::files {

class SynchronizedStream final : public WrapperStream {
 public:
  SynchronizedStream(std::shared_ptr<platform::io::Stream> stream,
                     std::shared_ptr<AsyncLockReleaser> releaser);
  ~SynchronizedStream() override;

 protected:
  void DisposeCore() override;

 private:
  std::shared_ptr<AsyncLockReleaser> accessLocker_;
};

}  // namespace tarvolin::foundation::files
