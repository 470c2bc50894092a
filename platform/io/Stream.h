// Stream: the byte stream every layer reads and writes through (files, memory, gzip wrappers,
// serializers). It follows the classic read / write / seek / length / position shape so that
// wrappers can forward one to one. A stream is used by one caller at a time; it adds no locking.
// Dispose is idempotent: DisposeCore runs once, and every later operation but Dispose raises
// ObjectDisposedException. The asynchronous forms run the synchronous ones on the calling thread by
// default; a stream backed by slow storage overrides them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/IDisposable.h"

namespace tarvolin::platform::io {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class Stream : public IDisposable {
 public:
  ~Stream() override = default;

  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual bool CanSeek() const = 0;

  /// Length in bytes; NotSupportedException when the stream cannot seek.
  virtual std::int64_t Length() const = 0;
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;

  /// Reads up to `count` bytes into `buffer`; returns how many were read, 0 at the end.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  /// Writes all `count` bytes or throws (IOException; DiskFull as its HResult for a full disk).
  virtual void Write(const std::uint8_t* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual void SetLength(std::int64_t length) = 0;
  virtual void Flush() = 0;
  /// The descriptor of the file under the stream, for readers in other processes; -1 when the
  /// stream is not a file. The stream keeps ownership.
  virtual int NativeDescriptor() const { return -1; }

  virtual async::Task<std::size_t> ReadAsync(std::uint8_t* buffer, std::size_t count);
  virtual async::Task<> WriteAsync(const std::uint8_t* buffer, std::size_t count);
  virtual async::Task<> FlushAsync();

  /// Reads from the current position to the end.
  std::vector<std::uint8_t> ReadToEnd();
  /// Copies from the current position to the end into `destination`.
  void CopyTo(Stream& destination, std::size_t bufferSize = 81920);

  void Dispose() final;
  bool IsDisposed() const noexcept { return disposed_; }

 protected:
  /// Releases what the stream holds; called once, by the first Dispose.
  virtual void DisposeCore() {}
  /// Raises ObjectDisposedException after Dispose.
  void ThrowIfDisposed() const;

 private:
  bool disposed_ = false;
};

}  // namespace tarvolin::platform::io
