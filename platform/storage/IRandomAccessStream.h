// The storage layer's stream interfaces: an input stream, an output stream, and a random-access
// stream (both, with a size, a position, clones and sub-streams at an offset). Files opened through
// StorageFile hand these out; RandomAccessStreamAdapter turns one into the shared io::Stream.
//
// The asynchronous forms do their work on the thread pool; a buffer passed to them must stay alive
// until the returned task completes. The blocking forms exist for adapters that must answer a
// synchronous read or write. A stream is used by one caller at a time. Dispose is idempotent; any
// later use raises ObjectDisposedException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/async/Task.h"
#include "platform/core/IDisposable.h"

namespace tarvolin::platform::storage {

class IInputStream : public virtual IDisposable {
 public:
  /// Reads up to `count` bytes at the stream's position, on the thread pool; 0 at the end.
  virtual async::Task<std::size_t> ReadAsync(std::uint8_t* buffer, std::size_t count) = 0;
};

class IOutputStream : public virtual IDisposable {
 public:
  /// Writes all `count` bytes at the stream's position, on the thread pool; completes with `count`.
  virtual async::Task<std::size_t> WriteAsync(const std::uint8_t* buffer, std::size_t count) = 0;
  /// Commits what was written to the disk, on the thread pool; completes with true.
  virtual async::Task<bool> FlushAsync() = 0;
};

class IRandomAccessStream : public IInputStream, public IOutputStream {
 public:
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual std::uint64_t Size() const = 0;
  /// Truncates or extends (with zeros) the underlying file.
  virtual void SetSize(std::uint64_t size) = 0;
  virtual std::uint64_t Position() const = 0;
  /// Moves the position; a position past the end is allowed (a write there extends the file).
  virtual void Seek(std::uint64_t position) = 0;

  /// A new stream over the same file with a position of its own, starting at 0.
  virtual std::shared_ptr<IRandomAccessStream> CloneStream() = 0;
  /// A new input stream over the same file that starts reading at `position`.
  virtual std::shared_ptr<IInputStream> GetInputStreamAt(std::uint64_t position) = 0;
  /// A new output stream over the same file that starts writing at `position`.
  virtual std::shared_ptr<IOutputStream> GetOutputStreamAt(std::uint64_t position) = 0;

  /// Blocking forms of ReadAsync, WriteAsync and FlushAsync, on the calling thread.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  virtual void Write(const std::uint8_t* buffer, std::size_t count) = 0;
  virtual void Flush() = 0;
  /// The descriptor of the file under the stream; -1 when it is not a file. The stream keeps it.
  virtual int NativeDescriptor() const { return -1; }
};

}  // namespace tarvolin::platform::storage
