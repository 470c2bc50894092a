// WrapperStream: a byte stream that forwards every operation to an inner stream. Subclasses add what
// they need around it (a file lock, for instance). Disposing it disposes the inner stream.
#pragma once

#include <memory>

#include "platform/io/Stream.h"

namespace tarvolin::foundation::files {

class WrapperStream : public platform::io::Stream {
 public:
  bool CanRead() const override { return !IsDisposed() && InternalStream() && InternalStream()->CanRead(); }
  bool CanWrite() const override { return !IsDisposed() && InternalStream() && InternalStream()->CanWrite(); }
  bool CanSeek() const override { return !IsDisposed() && InternalStream() && InternalStream()->CanSeek(); }

  std::int64_t Length() const override { return Inner().Length(); }
  std::int64_t Position() const override { return Inner().Position(); }
  void SetPosition(std::int64_t position) override { Inner().SetPosition(position); }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override { return Inner().Read(buffer, count); }
  void Write(const std::uint8_t* buffer, std::size_t count) override { Inner().Write(buffer, count); }
  std::int64_t Seek(std::int64_t offset, platform::io::SeekOrigin origin) override {
    return Inner().Seek(offset, origin);
  }
  void SetLength(std::int64_t length) override { Inner().SetLength(length); }
  void Flush() override { Inner().Flush(); }

  /// The asynchronous forms go to the inner stream's own, which may do the work elsewhere.
  platform::async::Task<std::size_t> ReadAsync(std::uint8_t* buffer, std::size_t count) override {
    return Inner().ReadAsync(buffer, count);
  }
  platform::async::Task<> WriteAsync(const std::uint8_t* buffer, std::size_t count) override {
    return Inner().WriteAsync(buffer, count);
  }
  platform::async::Task<> FlushAsync() override { return Inner().FlushAsync(); }

  const std::shared_ptr<platform::io::Stream>& InternalStream() const noexcept { return internalStream_; }

 protected:
  void SetInternalStream(std::shared_ptr<platform::io::Stream> stream) {
    internalStream_ = std::move(stream);
  }
  void DisposeCore() override {
    if (internalStream_) internalStream_->Dispose();
  }
  platform::io::Stream& Inner() const;

 private:
  std::shared_ptr<platform::io::Stream> internalStream_;
};

}  // namespace tarvolin::foundation::files
