/*
 * Puts one buffer between the caller and a random-access stream, used either for read-ahead or for
 * pending writes, and translates between the caller's position and the wrapped stream's. Reading
 * or repositioning first writes pending bytes out, while writing first gives up read-ahead and
 * seeks the wrapped stream back to where the caller stands. The buffer state is mutable because
 * the const Length must write pending bytes out before it asks for the size. Nothing here locks,
 * so calls on one adapter must not overlap.
 */
#include "platform/storage/RandomAccessStreamAdapter.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::storage {

RandomAccessStreamAdapter::RandomAccessStreamAdapter(std::shared_ptr<IRandomAccessStream> stream,
                                                     std::size_t bufferSize)
    : stream_(std::move(stream)), buffer_(std::max<std::size_t>(bufferSize, 1)) {
  if (!stream_) throw ArgumentNullException("stream");
}

RandomAccessStreamAdapter::~RandomAccessStreamAdapter() {
  try {
    // Called here because in the base destructor DisposeCore would no longer reach this class's
    // override.
    Dispose();
  } catch (...) {
    // A destructor cannot report; callers that care dispose explicitly.
  }
}

bool RandomAccessStreamAdapter::CanRead() const { return !IsDisposed() && stream_->CanRead(); }
bool RandomAccessStreamAdapter::CanWrite() const { return !IsDisposed() && stream_->CanWrite(); }

void RandomAccessStreamAdapter::FlushWriteBuffer() const {
  if (writeLen_ == 0) return;
  std::size_t pending = writeLen_;
  // Cleared before the write, so bytes whose write throws are not sent a second time by a later
  // flush or by Dispose.
  writeLen_ = 0;
  stream_->Write(buffer_.data(), pending);
}

void RandomAccessStreamAdapter::DiscardReadBuffer() const {
  // With 4096 bytes read ahead and 100 of them consumed, the wrapped stream stands at 4096 and
  // goes back 3996, to the caller's 100.
  if (readPos_ < readLen_) stream_->Seek(stream_->Position() - (readLen_ - readPos_));
  readPos_ = readLen_ = 0;
}

std::int64_t RandomAccessStreamAdapter::Length() const {
  ThrowIfDisposed();
  FlushWriteBuffer();
  return static_cast<std::int64_t>(stream_->Size());
}

std::int64_t RandomAccessStreamAdapter::Position() const {
  ThrowIfDisposed();
  // At most one correction is non-zero: 4096 less 3996 unread bytes gives 100, and 100 plus 20
  // pending bytes gives 120.
  return static_cast<std::int64_t>(stream_->Position() - (readLen_ - readPos_) + writeLen_);
}

void RandomAccessStreamAdapter::SetPosition(std::int64_t position) {
  ThrowIfDisposed();
  if (position < 0) throw ArgumentOutOfRangeException("position");
  FlushWriteBuffer();
  // The unread bytes need no seek back, since the absolute seek below sets the position anyway.
  readPos_ = readLen_ = 0;
  stream_->Seek(static_cast<std::uint64_t>(position));
}

std::size_t RandomAccessStreamAdapter::Read(std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  FlushWriteBuffer();
  std::size_t done = 0;
  while (done < count) {
    if (readPos_ < readLen_) {
      std::size_t n = std::min(count - done, readLen_ - readPos_);
      std::memcpy(buffer + done, buffer_.data() + readPos_, n);
      readPos_ += n;
      done += n;
      continue;
    }
    // The buffer is empty here, so a remainder at least as large as it goes straight to the
    // caller's memory and saves a copy.
    if (count - done >= buffer_.size()) {
      std::size_t n = stream_->Read(buffer + done, count - done);
      if (n == 0) break;
      done += n;
      continue;
    }
    readPos_ = 0;
    readLen_ = stream_->Read(buffer_.data(), buffer_.size());
    if (readLen_ == 0) break;
  }
  return done;
}

void RandomAccessStreamAdapter::Write(const std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  if (!stream_->CanWrite()) throw NotSupportedException("The stream does not support writing.");
  DiscardReadBuffer();
  // With a 4096-byte buffer, 4000 pending and 200 new bytes flush the 4000 first; 4000 and 96 fit
  // exactly and stay. A count that bypasses the buffer below also exceeds this limit whenever
  // bytes are pending, so the order of writes holds.
  if (writeLen_ + count > buffer_.size()) FlushWriteBuffer();
  if (count >= buffer_.size()) {
    stream_->Write(buffer, count);
    return;
  }
  std::memcpy(buffer_.data() + writeLen_, buffer, count);
  writeLen_ += count;
}

std::int64_t RandomAccessStreamAdapter::Seek(std::int64_t offset, io::SeekOrigin origin) {
  ThrowIfDisposed();
  std::int64_t base = 0;
  if (origin == io::SeekOrigin::Current)
    base = Position();
  else if (origin == io::SeekOrigin::End)
    base = Length();
  std::int64_t target = base + offset;
  if (target < 0)
    throw IOException("An attempt was made to move the position before the beginning of the stream.");
  SetPosition(target);
  return target;
}

void RandomAccessStreamAdapter::SetLength(std::int64_t length) {
  ThrowIfDisposed();
  if (length < 0) throw ArgumentOutOfRangeException("length");
  FlushWriteBuffer();
  DiscardReadBuffer();
  stream_->SetSize(static_cast<std::uint64_t>(length));
}

void RandomAccessStreamAdapter::Flush() {
  ThrowIfDisposed();
  FlushWriteBuffer();
  stream_->Flush();
}

void RandomAccessStreamAdapter::DisposeCore() {
  std::exception_ptr failure;
  try {
    FlushWriteBuffer();
  } catch (...) {
    // Kept until the wrapped stream is disposed, so a failed write does not leave it open.
    failure = std::current_exception();
  }
  stream_->Dispose();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvolin::platform::storage
