// RandomAccessSynchronizedStream: a random-access stream of an open file that owns the file's lock.
// Every operation goes to the file's own stream. CloneStream gives another object over the same file
// stream and the same lock; the originals and clones count as one holder: the file stream is closed and
// the lock released when the last of them is disposed (or, if none is, when the last is destroyed).
#pragma once

#include <memory>
#include <mutex>

#include "foundation/threading/AsyncLockReleaser.h"
#include "platform/storage/IRandomAccessStream.h"

namespace tarvolin::foundation::files {

class RandomAccessSynchronizedStream final : public platform::storage::IRandomAccessStream {
 public:
  RandomAccessSynchronizedStream(std::shared_ptr<platform::storage::IRandomAccessStream> stream,
                                 std::shared_ptr<AsyncLockReleaser> releaser);

  const std::shared_ptr<platform::storage::IRandomAccessStream>& InternalStream() const noexcept;
  const std::shared_ptr<AsyncLockReleaser>& AccessLocker() const noexcept;

  bool CanRead() const override { return Inner().CanRead(); }
  bool CanWrite() const override { return Inner().CanWrite(); }
  std::uint64_t Size() const override { return Inner().Size(); }
  void SetSize(std::uint64_t size) override { Inner().SetSize(size); }
  std::uint64_t Position() const override { return Inner().Position(); }
  void Seek(std::uint64_t position) override { Inner().Seek(position); }

  std::shared_ptr<platform::storage::IRandomAccessStream> CloneStream() override;
  std::shared_ptr<platform::storage::IInputStream> GetInputStreamAt(std::uint64_t position) override {
    return Inner().GetInputStreamAt(position);
  }
  std::shared_ptr<platform::storage::IOutputStream> GetOutputStreamAt(std::uint64_t position) override {
    return Inner().GetOutputStreamAt(position);
  }

  platform::async::Task<std::size_t> ReadAsync(std::uint8_t* buffer, std::size_t count) override {
    return Inner().ReadAsync(buffer, count);
  }
  platform::async::Task<std::size_t> WriteAsync(const std::uint8_t* buffer, std::size_t count) override {
    return Inner().WriteAsync(buffer, count);
  }
  platform::async::Task<bool> FlushAsync() override { return Inner().FlushAsync(); }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override { return Inner().Read(buffer, count); }
  void Write(const std::uint8_t* buffer, std::size_t count) override { Inner().Write(buffer, count); }
  void Flush() override { Inner().Flush(); }

  /// Gives up this object's share; the last share closes the file stream and releases the lock.
  void Dispose() override;
  bool IsDisposed() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::shared_ptr<platform::storage::IRandomAccessStream> stream;
    std::shared_ptr<AsyncLockReleaser> releaser;
    int holders = 1;
  };
  explicit RandomAccessSynchronizedStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  platform::storage::IRandomAccessStream& Inner() const;

  std::shared_ptr<Shared> shared_;
  mutable std::mutex mutex_;
  bool disposed_ = false;
};

}  // namespace tarvolin::foundation::files
