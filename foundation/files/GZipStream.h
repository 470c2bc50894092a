// GZipStream: gzip over another byte stream, by zlib (deflate with the gzip header and trailer).
// In Compress mode it is write-only and compresses at the default level; Dispose ends the gzip member
// and disposes the inner stream. In Decompress mode it is read-only; it reads concatenated members as
// one stream and raises IOException for corrupt or truncated data instead of returning a short text.
// It cannot seek.
#pragma once

#include <memory>
#include <vector>

#include "platform/io/Stream.h"

namespace tarvolin::foundation::files {

class GZipStream final : public platform::io::Stream {
 public:
  enum class Mode { Compress, Decompress };

  GZipStream(std::shared_ptr<platform::io::Stream> stream, Mode mode);
  ~GZipStream() override;

  bool CanRead() const override { return !IsDisposed() && mode_ == Mode::Decompress; }
  bool CanWrite() const override { return !IsDisposed() && mode_ == Mode::Compress; }
  bool CanSeek() const override { return false; }

  std::int64_t Length() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  void Write(const std::uint8_t* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, platform::io::SeekOrigin origin) override;
  void SetLength(std::int64_t length) override;
  void Flush() override;

 protected:
  void DisposeCore() override;

 private:
  struct ZState;
  void Deflate(int flush);

  std::shared_ptr<platform::io::Stream> stream_;
  Mode mode_;
  std::unique_ptr<ZState> z_;
  std::vector<std::uint8_t> buffer_;
  bool ended_ = false;
};

}  // namespace tarvolin::foundation::files
