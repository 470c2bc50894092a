/*
 * Serves positional reads of a regular file through a descriptor the object owns. Both factories
 * end in the private constructor, which takes over the descriptor, refuses anything but a regular
 * file and records the size that later bounds ReadAt. Reads use pread, which leaves the file
 * position alone, so concurrent calls need no lock.
 */
#include "platform/archive/FileArchiveInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::archive {

std::shared_ptr<FileArchiveInput> FileArchiveInput::Open(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO given as an archive from blocking the open; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, because building the message may itself change errno.
    int err = errno;
    if (err == ENOENT) throw FileNotFoundException("The archive was not found: " + path.string());
    throw IOException("Cannot open the archive " + path.string() + ": " + std::strerror(err));
  }
  return std::shared_ptr<FileArchiveInput>(new FileArchiveInput(fd, path.filename().string()));
}

std::shared_ptr<FileArchiveInput> FileArchiveInput::FromDescriptor(int fd, std::string name) {
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) throw IOException(std::string("Cannot duplicate the archive descriptor: ") + std::strerror(errno));
  return std::shared_ptr<FileArchiveInput>(new FileArchiveInput(own, std::move(name)));
}

FileArchiveInput::FileArchiveInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  struct stat st {};
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw IOException("The archive is not a regular file: " + name_);
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

FileArchiveInput::~FileArchiveInput() { ::close(fd_); }

std::size_t FileArchiveInput::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset >= size_) return 0;
  // Comparing with the remainder avoids overflow in offset + size: with 100 bytes and offset 90, a
  // request for 50 becomes 10.
  if (size > size_ - offset) size = static_cast<std::size_t>(size_ - offset);
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw IOException(std::string("Cannot read the archive: ") + std::strerror(errno));
  }
}

}  // namespace tarvolin::platform::archive
