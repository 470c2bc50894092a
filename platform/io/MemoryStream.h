// MemoryStream: a growable, seekable byte stream held in memory. Writing past the end grows it
// (the gap, if the position was moved beyond the end, reads as zeros); SetLength truncates or
// zero-extends. A stream made over fixed bytes with `writable` false refuses writes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/io/Stream.h"

namespace tarvolin::platform::io {

class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes, bool writable = true);
  explicit MemoryStream(std::string_view text, bool writable = true);

  bool CanRead() const override { return !IsDisposed(); }
  bool CanWrite() const override { return !IsDisposed() && writable_; }
  bool CanSeek() const override { return !IsDisposed(); }

  std::int64_t Length() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  void Write(const std::uint8_t* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetLength(std::int64_t length) override;
  void Flush() override;

  /// A copy of the whole content, whatever the position.
  std::vector<std::uint8_t> ToArray() const;
  /// The whole content as text (bytes unchanged).
  std::string ToString() const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
  bool writable_ = true;
};

}  // namespace tarvolin::platform::io
