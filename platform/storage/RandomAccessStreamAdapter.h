// RandomAccessStreamAdapter: the shared byte stream (io::Stream) over a random-access stream, with a
// buffer in between so that many small reads or writes (a serializer's) become few file operations.
// The adapter owns the random-access stream: disposing the adapter writes out what is buffered and
// then disposes it. A failure to write the buffer out on Dispose is raised from Dispose (after the
// random-access stream has been closed), so a caller never takes a lost write for a finished one.
// Flush writes the buffer out and commits the file to the disk.
#pragma once

#include <memory>
#include <vector>

#include "platform/io/Stream.h"
#include "platform/storage/IRandomAccessStream.h"

namespace tarvolin::platform::storage {

class RandomAccessStreamAdapter final : public io::Stream {
 public:
  static constexpr std::size_t DefaultBufferSize = 4096;

  explicit RandomAccessStreamAdapter(std::shared_ptr<IRandomAccessStream> stream,
                                     std::size_t bufferSize = DefaultBufferSize);
  ~RandomAccessStreamAdapter() override;

  bool CanRead() const override;
  bool CanWrite() const override;
  bool CanSeek() const override { return !IsDisposed(); }

  std::int64_t Length() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  void Write(const std::uint8_t* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, io::SeekOrigin origin) override;
  void SetLength(std::int64_t length) override;
  void Flush() override;
  int NativeDescriptor() const override { return stream_ && !IsDisposed() ? stream_->NativeDescriptor() : -1; }

 protected:
  void DisposeCore() override;

 private:
  void FlushWriteBuffer() const;
  void DiscardReadBuffer() const;

  std::shared_ptr<IRandomAccessStream> stream_;
  // Either read-ahead bytes (readPos_ < readLen_) or pending writes (writeLen_ > 0), never both.
  mutable std::vector<std::uint8_t> buffer_;
  mutable std::size_t readPos_ = 0;
  mutable std::size_t readLen_ = 0;
  mutable std::size_t writeLen_ = 0;
};

}  // namespace tarvolin::platform::storage
