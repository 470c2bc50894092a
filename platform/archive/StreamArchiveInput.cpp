/*
 * Adapts a seekable stream to positional reads: the constructor checks the stream and fixes the
 * size, and ReadAt trims each request to that size before it seeks and reads.
 */
#include "platform/archive/StreamArchiveInput.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::archive {

StreamArchiveInput::StreamArchiveInput(std::shared_ptr<io::Stream> stream, std::string name)
    : stream_(std::move(stream)), name_(std::move(name)) {
  if (!stream_) throw ArgumentNullException("stream");
  if (!stream_->CanRead() || !stream_->CanSeek())
    throw NotSupportedException("The archive stream must be readable and seekable.");
  auto length = stream_->Length();
  size_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

std::size_t StreamArchiveInput::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset >= size_) return 0;
  if (size > size_ - offset) size = static_cast<std::size_t>(size_ - offset);
  // Held until the loop ends, since another thread's seek would move the position between two
  // partial reads.
  std::lock_guard lock(mutex_);
  stream_->SetPosition(static_cast<std::int64_t>(offset));
  // A stream may hand out less than asked before its end; the engine wants whole blocks where it can.
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < size) {
    std::size_t n = stream_->Read(out + done, size - done);
    // A stream that ends before the recorded size gives a short count, not an error.
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace tarvolin::platform::archive
