// FileRandomAccessStream: a random-access stream over an open file. Clones and sub-streams share
// the file's descriptor and keep positions of their own; the descriptor closes when the last of them
// is disposed. Reads and writes are positional, so clones never disturb each other's position.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/storage/IRandomAccessStream.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

class FileRandomAccessStream final : public IRandomAccessStream,
                                     public std::enable_shared_from_this<FileRandomAccessStream> {
 public:
  FileRandomAccessStream(std::shared_ptr<detail::FileHandle> handle, std::uint64_t position = 0);
  ~FileRandomAccessStream() override = default;

  bool CanRead() const override;
  bool CanWrite() const override;
  std::uint64_t Size() const override;
  void SetSize(std::uint64_t size) override;
  std::uint64_t Position() const override;
  void Seek(std::uint64_t position) override;

  std::shared_ptr<IRandomAccessStream> CloneStream() override;
  std::shared_ptr<IInputStream> GetInputStreamAt(std::uint64_t position) override;
  std::shared_ptr<IOutputStream> GetOutputStreamAt(std::uint64_t position) override;

  async::Task<std::size_t> ReadAsync(std::uint8_t* buffer, std::size_t count) override;
  async::Task<std::size_t> WriteAsync(const std::uint8_t* buffer, std::size_t count) override;
  async::Task<bool> FlushAsync() override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  void Write(const std::uint8_t* buffer, std::size_t count) override;
  void Flush() override;
  int NativeDescriptor() const override;

  void Dispose() override;
  bool IsDisposed() const;

 private:
  std::shared_ptr<detail::FileHandle> Handle() const;  // throws after Dispose

  mutable std::mutex mutex_;
  std::shared_ptr<detail::FileHandle> handle_;
  std::atomic<std::uint64_t> position_;
};

}  // namespace tarvolin::platform::storage
