/*
 * Wraps the POSIX calls behind the storage types and turns their errno values into the platform's
 * exceptions through ThrowErrno. Descriptors live in a shared FileHandle, whose reads and writes
 * carry their own offset. Atomic replacement builds on the rest: a temporary name beside the
 * target, a synced write, then a rename. The prefix and suffix of that name are also how
 * SweepStaleTemporaries later recognises what an interrupted write left behind.
 */
#include "platform/storage/detail/FileIo.h"

#include <sys/file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

namespace tarvolin::platform::storage::detail {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTemporaryPrefix = ".~tarvolin-";
constexpr const char* kTemporarySuffix = ".tmp";

std::string RandomHex(std::size_t digits) {
  // One engine per thread, so concurrent callers need no lock.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) text += kHex[engine() % 16];
  return text;
}
}  // namespace

void ThrowErrno(int error, const std::string& path) {
  std::string reason = std::generic_category().message(error) + ": " + path;
  // Errors are grouped by what a caller can do about them, and the system's own text and the path
  // stay in the message. An errno not listed here becomes a plain IOException.
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      throw FileNotFoundException("The system cannot find the file specified. " + reason);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      throw UnauthorizedAccessException("Access is denied. " + reason);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      throw IOException("There is not enough space on the disk. " + reason, hresult::DiskFull);
    case EEXIST:
    case ENOTEMPTY:
      throw IOException("Cannot create a file when that file already exists. " + reason,
                        hresult::AlreadyExists);
    case EBUSY:
    case ETXTBSY:
      throw IOException(
          "The process cannot access the file because it is being used by another process. " + reason,
          hresult::SharingViolation);
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      throw IOException("The file name is not valid. " + reason, hresult::InvalidArg);
    default:
      throw IOException(reason, hresult::IO);
  }
}

std::shared_ptr<FileHandle> FileHandle::Open(const fs::path& path, Mode mode) {
  FileSystemFaults::Check(FileOperation::Open, path.string());
  // O_CLOEXEC keeps the descriptor from leaking into a program this process starts with exec.
  int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd;
  // A signal can interrupt open before it finishes; that is no failure, so the call is repeated.
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno, path.string());
  struct stat info {};
  // Opening a folder with O_RDONLY succeeds on Linux, so it is caught here and reported with the
  // same EISDIR that O_RDWR gets from open itself.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowErrno(EISDIR, path.string());
  }
  return std::shared_ptr<FileHandle>(new FileHandle(fd, path.string(), mode));
}

std::shared_ptr<FileHandle> FileHandle::Create(const fs::path& path, Disposition disposition) {
  FileSystemFaults::Check(FileOperation::Create, path.string());
  int flags = O_RDWR | O_CREAT | O_CLOEXEC;
  // O_EXCL makes the existence check and the creation one step, so of two racing creators only one
  // succeeds. OpenAlways adds no flag and so keeps the content.
  if (disposition == Disposition::CreateNew) flags |= O_EXCL;
  if (disposition == Disposition::CreateAlways) flags |= O_TRUNC;
  int fd;
  do fd = ::open(path.c_str(), flags, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno, path.string());
  return std::shared_ptr<FileHandle>(new FileHandle(fd, path.string(), Mode::ReadWrite));
}

std::optional<ItemStatus> QueryItem(const fs::path& path) {
  FileSystemFaults::Check(FileOperation::Query, path.string());
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    // Links are followed, so a link whose target is gone also counts as no item.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowErrno(errno, path.string());
  }
  auto ns = [](const struct statx_timestamp& t) {
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  ItemStatus status;
  status.isFolder = S_ISDIR(info.stx_mode);
  status.size = status.isFolder ? 0 : info.stx_size;
  status.modifiedNs = ns(info.stx_mtime);
  status.accessedNs = ns(info.stx_atime);
  // Not all file systems record a birth time; the returned mask tells whether this one did.
  status.createdNs = (info.stx_mask & STATX_BTIME) ? ns(info.stx_btime) : status.modifiedNs;
  return status;
}

FileHandle::~FileHandle() { ::close(fd_); }

std::size_t FileHandle::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
  FileSystemFaults::Check(FileOperation::Read, path_);
  for (;;) {
    // pread leaves the descriptor's own position alone, which is what lets streams share it. The
    // result may be less than count, and 0 means the end of the file, so callers that want
    // everything must loop.
    ssize_t n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno(errno, path_);
  }
}

void FileHandle::WriteAt(std::uint64_t offset, const std::uint8_t* buffer, std::size_t count) const {
  if (mode_ != Mode::ReadWrite)
    throw UnauthorizedAccessException("The file was opened for reading only: " + path_);
  // pwrite may take only part of the data. If 4 of 10 bytes are written, buffer and offset move on
  // by 4 and the remaining 6 go in the next round.
  while (count > 0) {
    FileSystemFaults::Check(FileOperation::Write, path_);
    ssize_t n = ::pwrite(fd_, buffer, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path_);
    }
    // Without progress the loop would never end, so a write of nothing is reported as a full disk.
    if (n == 0) ThrowErrno(ENOSPC, path_);
    buffer += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
}

std::uint64_t FileHandle::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) ThrowErrno(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

void FileHandle::SetSize(std::uint64_t size) const {
  if (mode_ != Mode::ReadWrite)
    throw UnauthorizedAccessException("The file was opened for reading only: " + path_);
  FileSystemFaults::Check(FileOperation::SetSize, path_);
  // Growing fills the new range with zeros; shrinking drops what lies beyond size.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowErrno(errno, path_);
}

void FileHandle::Sync() const {
  if (mode_ != Mode::ReadWrite) return;
  FileSystemFaults::Check(FileOperation::Flush, path_);
  // EINVAL means that this kind of file can't be synced at all, which is not counted as a failure.
  if (::fdatasync(fd_) != 0 && errno != EINVAL) ThrowErrno(errno, path_);
}

void ValidateName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw ArgumentException("The name is not a valid file or folder name: \"" + name + "\"", "name");
}

fs::path CheckedAbsolutePath(const std::string& path) {
  fs::path input(path);
  if (path.empty() || !input.is_absolute() || path.find('\0') != std::string::npos)
    throw ArgumentException("The path must be absolute: \"" + path + "\"", "path");
  // Rebuilt from its components, so "/a//b/" becomes "/a/b". Dot components are refused instead of
  // resolved, because IsWithin compares text only and ".." could lead out of the root.
  fs::path result = "/";
  for (const auto& part : input) {
    std::string piece = part.string();
    if (piece.empty() || piece == "/") continue;
    if (piece == "." || piece == "..")
      throw ArgumentException("The path may not hold \".\" or \"..\": \"" + path + "\"", "path");
    result /= piece;
  }
  return result;
}

bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  // Compares whole components, not characters, so "/data2/x" is not within "/data".
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

fs::path TemporaryPathFor(const fs::path& target) {
  // The same folder means the same file system, which rename needs to replace the target in one
  // step.
  return target.parent_path() / (std::string(kTemporaryPrefix) + RandomHex(16) + kTemporarySuffix);
}

bool IsTemporaryName(const std::string& name) {
  // Both ends must match, so a user's own "notes.tmp" is not taken for a temporary file.
  return name.rfind(kTemporaryPrefix, 0) == 0 &&
         name.size() > std::char_traits<char>::length(kTemporarySuffix) &&
         name.compare(name.size() - std::char_traits<char>::length(kTemporarySuffix), std::string::npos,
                      kTemporarySuffix) == 0;
}

std::size_t SweepStaleTemporaries(const fs::path& root, std::chrono::seconds age) {
  std::size_t deleted = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  if (error) return 0;
  // A file changed after this moment is kept; with an age of 3600 s, one changed 10 minutes ago
  // stays.
  const auto limit = fs::file_time_type::clock::now() - age;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!IsTemporaryName(it->path().filename().string())) continue;
    std::error_code ignored;
    // is_regular_file follows links, so a link to a regular file has to be ruled out separately.
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    auto changed = it->last_write_time(ignored);
    if (ignored || changed > limit) continue;
    if (fs::remove(it->path(), ignored)) ++deleted;
  }
  return deleted;
}

void RenameItem(const fs::path& from, const fs::path& to, bool replace) {
  FileSystemFaults::Check(FileOperation::Rename, to.string());
  if (replace) {
    // rename swaps the name in one step, so there is no moment at which the target is missing.
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to.string());
    return;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  // EINVAL and ENOSYS say that the flag or the call isn't supported here, so the fallback is
  // tried. Other errors, EEXIST among them, are final.
  if (error != EINVAL && error != ENOSYS) ThrowErrno(error, to.string());
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing name just as well.
  if (::link(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to.string());
  ::unlink(from.c_str());
}

void WriteFileAtomically(const fs::path& target, const std::string& bytes) {
  auto temporary = TemporaryPathFor(target);
  try {
    auto handle = FileHandle::CreateNew(temporary);
    handle->WriteAt(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Synced before the rename; otherwise a power cut could leave the target's name on content
    // that never reached the disk.
    handle->Sync();
    handle.reset();
    RenameItem(temporary, target, true);
  } catch (...) {
    ::unlink(temporary.c_str());
    // The temporary file is removed first, then the original exception goes on to the caller.
    throw;
  }
}

std::string ReadWholeFile(const fs::path& path) {
  auto handle = FileHandle::Open(path, FileHandle::Mode::Read);
  std::string bytes;
  std::vector<std::uint8_t> chunk(65536);
  // Reads until a read returns nothing instead of trusting a size asked beforehand, so a file that
  // changes length meanwhile is still read to its end.
  for (std::uint64_t offset = 0;;) {
    std::size_t n = handle->ReadAt(offset, chunk.data(), chunk.size());
    if (n == 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), n);
    offset += n;
  }
  return bytes;
}

void CopyFileData(const fs::path& from, const fs::path& to) {
  FileSystemFaults::Check(FileOperation::Copy, from.string());
  auto source = FileHandle::Open(from, FileHandle::Mode::Read);
  // CreateNew fails on an existing name, so a copy can't overwrite a file.
  auto target = FileHandle::CreateNew(to);
  std::vector<std::uint8_t> chunk(1 << 20);
  for (std::uint64_t offset = 0;;) {
    std::size_t n = source->ReadAt(offset, chunk.data(), chunk.size());
    if (n == 0) break;
    target->WriteAt(offset, chunk.data(), n);
    offset += n;
  }
  target->Sync();
}

void DeleteTree(const fs::path& path) {
  FileSystemFaults::Check(FileOperation::Delete, path.string());
  std::error_code error;
  // A path that doesn't exist is no error for remove_all, so deleting a missing tree succeeds.
  fs::remove_all(path, error);
  if (error) ThrowErrno(error.value(), path.string());
}

}  // namespace tarvolin::platform::storage::detail
