/*
 * Gives the forwarding reads, writes and seeks one checked way to the inner stream, so a disposed
 * or empty wrapper throws instead of dereferencing null.
 */
#include "foundation/files/WrapperStream.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

platform::io::Stream& WrapperStream::Inner() const {
  ThrowIfDisposed();
  if (!internalStream_) throw platform::InvalidOperationException("The wrapper has no stream to forward to.");
  return *internalStream_;
}

}  // namespace tarvolin::foundation::files
