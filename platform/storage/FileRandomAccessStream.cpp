/*
 * Reads and writes a shared open file at a position each stream keeps for itself. The operations
 * on the file go through Handle(), which fails once the stream is disposed, and the asynchronous
 * forms run the blocking ones on the thread pool. The mutex guards only the handle pointer; the
 * position is atomic.
 */
#include "platform/storage/FileRandomAccessStream.h"

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::storage {

FileRandomAccessStream::FileRandomAccessStream(std::shared_ptr<detail::FileHandle> handle,
                                               std::uint64_t position)
    : handle_(std::move(handle)), position_(position) {}

// The returned copy keeps the file open for its caller, so a Dispose during a read or write takes
// effect on this stream at once while the transfer finishes on a valid descriptor outside the
// lock.
std::shared_ptr<detail::FileHandle> FileRandomAccessStream::Handle() const {
  std::lock_guard lock(mutex_);
  if (!handle_) throw ObjectDisposedException("The stream has been closed.");
  return handle_;
}

bool FileRandomAccessStream::IsDisposed() const {
  std::lock_guard lock(mutex_);
  return handle_ == nullptr;
}

bool FileRandomAccessStream::CanRead() const { return !IsDisposed(); }

bool FileRandomAccessStream::CanWrite() const {
  std::lock_guard lock(mutex_);
  return handle_ && handle_->CanWrite();
}

std::uint64_t FileRandomAccessStream::Size() const { return Handle()->Size(); }

void FileRandomAccessStream::SetSize(std::uint64_t size) { Handle()->SetSize(size); }

std::uint64_t FileRandomAccessStream::Position() const {
  // Called only for its exception after Dispose.
  Handle();
  return position_.load();
}

void FileRandomAccessStream::Seek(std::uint64_t position) {
  Handle();
  position_.store(position);
}

std::shared_ptr<IRandomAccessStream> FileRandomAccessStream::CloneStream() {
  return std::make_shared<FileRandomAccessStream>(Handle(), 0);
}

std::shared_ptr<IInputStream> FileRandomAccessStream::GetInputStreamAt(std::uint64_t position) {
  return std::make_shared<FileRandomAccessStream>(Handle(), position);
}

std::shared_ptr<IOutputStream> FileRandomAccessStream::GetOutputStreamAt(std::uint64_t position) {
  auto handle = Handle();
  if (!handle->CanWrite())
    throw UnauthorizedAccessException("The file was opened for reading only: " + handle->Path());
  return std::make_shared<FileRandomAccessStream>(std::move(handle), position);
}

std::size_t FileRandomAccessStream::Read(std::uint8_t* buffer, std::size_t count) {
  auto handle = Handle();
  // The position advances by the bytes obtained, not those requested: at 100, a request for 50
  // that yields 30 moves it to 130. Loading and adding are separate steps, which relies on one
  // caller at a time.
  std::size_t n = handle->ReadAt(position_.load(), buffer, count);
  position_ += n;
  return n;
}

void FileRandomAccessStream::Write(const std::uint8_t* buffer, std::size_t count) {
  auto handle = Handle();
  // The position moves only after WriteAt returns, so a write that throws leaves it where it was.
  handle->WriteAt(position_.load(), buffer, count);
  position_ += count;
}

void FileRandomAccessStream::Flush() { Handle()->Sync(); }

async::Task<std::size_t> FileRandomAccessStream::ReadAsync(std::uint8_t* buffer, std::size_t count) {
  // Holding self keeps the stream alive until the pool has finished, even if the caller drops it.
  // This requires a stream owned by a shared_ptr; otherwise shared_from_this throws.
  return async::Run([self = shared_from_this(), buffer, count] { return self->Read(buffer, count); });
}

async::Task<std::size_t> FileRandomAccessStream::WriteAsync(const std::uint8_t* buffer, std::size_t count) {
  return async::Run([self = shared_from_this(), buffer, count] {
    self->Write(buffer, count);
    return count;
  });
}

async::Task<bool> FileRandomAccessStream::FlushAsync() {
  return async::Run([self = shared_from_this()] {
    self->Flush();
    return true;
  });
}

void FileRandomAccessStream::Dispose() {
  std::lock_guard lock(mutex_);
  handle_.reset();
}

int FileRandomAccessStream::NativeDescriptor() const {
  std::lock_guard lock(mutex_);
  return handle_ ? handle_->Descriptor() : -1;
}

}  // namespace tarvolin::platform::storage
