/*
 * Keeps the content in a vector, with one position that reads, writes and seeks share. The
 * position may lie past the end, where reading yields nothing and a write fills the gap; SetLength
 * pulls it back to the new end. Stream operations check for disposal first, then for permission
 * and arguments, before they change anything.
 */
#include "platform/io/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::io {

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes, bool writable)
    : bytes_(std::move(bytes)), writable_(writable) {}

MemoryStream::MemoryStream(std::string_view text, bool writable)
    : bytes_(text.begin(), text.end()), writable_(writable) {}

std::int64_t MemoryStream::Length() const {
  ThrowIfDisposed();
  return static_cast<std::int64_t>(bytes_.size());
}

std::int64_t MemoryStream::Position() const {
  ThrowIfDisposed();
  return position_;
}

void MemoryStream::SetPosition(std::int64_t position) {
  ThrowIfDisposed();
  if (position < 0) throw ArgumentOutOfRangeException("value");
  position_ = position;
}

std::size_t MemoryStream::Read(std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  if (count != 0 && buffer == nullptr) throw ArgumentNullException("buffer");
  auto size = static_cast<std::int64_t>(bytes_.size());
  // Covers a position past the end too, where size - position_ would be negative and turn into a
  // huge count.
  if (position_ >= size) return 0;
  auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - position_));
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

void MemoryStream::Write(const std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  if (!writable_) throw NotSupportedException("Stream does not support writing.");
  // An empty write returns before the resize, so it doesn't extend the stream even when the
  // position lies past the end.
  if (count == 0) return;
  if (buffer == nullptr) throw ArgumentNullException("buffer");
  // With 3 bytes held and the position at 5, writing 2 bytes gives end = 7: the vector grows to 7,
  // bytes 3 and 4 are zero and the position ends at 7. A write that ends within the content leaves
  // the length alone.
  auto end = static_cast<std::size_t>(position_) + count;
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<std::int64_t>(end);
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  ThrowIfDisposed();
  std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_
                                                                                         : static_cast<std::int64_t>(bytes_.size());
  std::int64_t target = base + offset;
  if (target < 0) throw IOException("An attempt was made to move the position before the beginning of the stream.");
  position_ = target;
  return position_;
}

void MemoryStream::SetLength(std::int64_t length) {
  ThrowIfDisposed();
  if (!writable_) throw NotSupportedException("Stream does not support writing.");
  if (length < 0) throw ArgumentOutOfRangeException("value");
  bytes_.resize(static_cast<std::size_t>(length), 0);
  position_ = std::min(position_, length);
}

void MemoryStream::Flush() { ThrowIfDisposed(); }

// Neither this nor ToString checks for disposal, and Dispose doesn't clear the vector, so the
// content can still be fetched afterwards.
std::vector<std::uint8_t> MemoryStream::ToArray() const { return bytes_; }

std::string MemoryStream::ToString() const { return std::string(bytes_.begin(), bytes_.end()); }

}  // namespace tarvolin::platform::io
