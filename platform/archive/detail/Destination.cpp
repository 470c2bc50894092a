#include "platform/archive/detail/Destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/storage/UniqueName.h"

namespace tarvolin::platform::archive::detail {

namespace {

int OpenFolderAt(int parent, const std::string& name) {
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsLinkAt(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

/// Links the open file `fd` as `name` in `folder`; 0 or the errno of the failure.
int LinkByDescriptor(int fd, int folder, const char* name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  int error = errno;
  if (error != ENOENT && error != EACCES && error != EPERM) return error;
  // Without /proc, linking by the descriptor itself (which needs a capability most processes lack).
  if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
  return error;
}

}  // namespace

void ThrowWriteError(int error, const std::string& what) {
  if (error == ENOSPC || error == EDQUOT)
    throw ArchiveException::DiskFull("There is not enough space on the disk: " + what);
  throw EntryError(what + ": " + std::strerror(error));
}

std::string TemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, ".tarvolin-%016llx-%llu.part", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(++counter));
  return name;
}

int OpenUnnamed(int folder, mode_t mode) { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }

int LinkUnnamed(int fd, int folder, const std::string& name) { return LinkByDescriptor(fd, folder, name.c_str()); }

int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  return RenameNoReplace(folder, folder, from, to);
}

int RenameNoReplace(int fromFolder, int toFolder, const std::string& from, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  // A file system without the flag: a second name made by link (which never replaces), then the
  // hidden one goes. linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(fromFolder, from.c_str(), 0);
  return 0;
}

int PlaceUnderFreeName(const std::string& name, const std::function<int(const std::string&)>& place,
                       std::string& placedAs, bool isFolder) {
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? name : storage::UniqueCandidate(name, n, isFolder);
    int error = place(candidate);
    if (error == 0) {
      placedAs = std::move(candidate);
      return 0;
    }
    if (error != EEXIST || n >= storage::kMaxUniqueCandidates) return error;
  }
}

bool UnnamedFilesWork(int folder) {
  int fd = OpenUnnamed(folder, 0600);
  if (fd < 0) return false;
  std::string probe = TemporaryName();
  int error = LinkByDescriptor(fd, folder, probe.c_str());
  ::close(fd);
  if (error != 0) return false;
  ::unlinkat(folder, probe.c_str(), 0);
  return true;
}

PendingFile::~PendingFile() { Abort(); }

void PendingFile::Abort() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(parent_, temporary_.c_str(), 0);
}

void PendingFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowWriteError(errno, "cannot write " + name_);
    }
    if (n == 0) ThrowWriteError(ENOSPC, "cannot write " + name_);
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  extent_ = std::max(extent_, offset);
}

std::vector<std::string> PendingFile::Commit(std::int64_t size, std::time_t mtime) {
  // Sparse entries and entries whose data came up short still get their announced size.
  if (size != extent_ && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowWriteError(errno, "cannot size " + name_);
  if (mtime > 0) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(fd_, times);
  }
  int fd = fd_;
  fd_ = -1;
  if (temporary_.empty()) {
    std::vector<std::string> placed;
    try {
      placed = owner_.PlaceEntry(parent_, segments_,
                                 [&](int folder, const std::string& name) { return LinkUnnamed(fd, folder, name); });
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) {
      int error = errno;
      owner_.RemoveMade({placed});
      ThrowWriteError(error, "cannot write " + name_);
    }
    return placed;
  }
  if (::close(fd) != 0) {
    int error = errno;
    ::unlinkat(parent_, temporary_.c_str(), 0);
    ThrowWriteError(error, "cannot write " + name_);
  }
  return owner_.PlaceTemporary(parent_, temporary_, segments_);
}

int OpenDestinationFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    throw ArchiveException::Failed("Cannot open the destination folder " + folder.string() + ": " +
                                   std::strerror(errno));
  return fd;
}

Destination::Destination(const std::filesystem::path& folder) : root_(OpenDestinationFolder(folder)) {}

Destination::~Destination() {
  if (cachedFd_ >= 0) ::close(cachedFd_);
  if (root_ >= 0) ::close(root_);
}

int Destination::OpenParent(const std::vector<std::string>& segments, bool create) {
  std::size_t depth = segments.empty() ? 0 : segments.size() - 1;
  // The folder last opened serves again when it is this one, and as the start of the walk when it
  // is one of its ancestors: entries of a deep tree come one level deeper at a time, and each is one
  // step from the last rather than a walk from the destination.
  bool ancestor = cachedFd_ >= 0 && cachedPath_.size() <= depth &&
                  std::equal(cachedPath_.begin(), cachedPath_.end(), segments.begin());
  if (ancestor && cachedPath_.size() == depth) return cachedFd_;
  std::vector<std::string> parentPath(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(depth));
  std::size_t start = ancestor ? cachedPath_.size() : 0;
  int fd = ::fcntl(ancestor ? cachedFd_ : root_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ThrowWriteError(errno, "cannot open the destination");
  for (std::size_t i = start; i < parentPath.size(); ++i) {
    const auto& segment = parentPath[i];
    int next = OpenFolderAt(fd, segment);
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(fd, segment.c_str(), 0777) == 0) {
        created_.emplace_back(parentPath.begin(), parentPath.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      } else if (errno != EEXIST) {
        int error = errno;
        ::close(fd);
        ThrowWriteError(error, "cannot create the folder " + segment);
      }
      next = OpenFolderAt(fd, segment);
    }
    if (next < 0) {
      int error = errno;
      bool link = IsLinkAt(fd, segment);
      ::close(fd);
      // A link or a file stands where a folder is needed; it is never followed.
      if (link) throw UnsafeEntry("refused a path through the link " + segment);
      throw EntryError("cannot open the folder " + segment + ": " + std::strerror(error));
    }
    ::close(fd);
    fd = next;
  }
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cachedFd_ = fd;
  cachedPath_ = std::move(parentPath);
  return fd;
}

void Destination::RemoveMade(const std::vector<std::vector<std::string>>& entries) noexcept {
  for (const auto& entry : entries) RemoveFile(entry);
  std::stable_sort(created_.begin(), created_.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& folder : created_) {
    try {
      // Walked to without following links, as everything else here; a folder that holds anything stays.
      ::unlinkat(OpenParent(folder, false), folder.back().c_str(), AT_REMOVEDIR);
    } catch (...) {
      // Gone already, or no longer reachable: nothing to remove.
    }
  }
  created_.clear();
}

void Destination::RemoveFile(const std::vector<std::string>& placed) noexcept {
  if (placed.empty()) return;
  try {
    ::unlinkat(OpenParent(placed, false), placed.back().c_str(), 0);
  } catch (...) {
    // Gone already, or no longer reachable: nothing to remove.
  }
}

void Destination::MakeDirectory(const std::vector<std::string>& segments) {
  if (segments.empty()) return;
  int parent = OpenParent(segments, true);
  const std::string& name = segments.back();
  if (::mkdirat(parent, name.c_str(), 0777) == 0) {
    created_.push_back(segments);
    return;
  }
  int error = errno;
  struct stat st {};
  if (error == EEXIST && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return;
  ThrowWriteError(error, "cannot create the folder " + name);
}

std::unique_ptr<PendingFile> Destination::BeginFile(const std::vector<std::string>& segments, mode_t mode) {
  if (segments.empty()) throw EntryError("an entry without a name");
  int parent = OpenParent(segments, true);
  if (!unnamedProbed_) {
    unnamedProbed_ = true;
    unnamedFiles_ = UnnamedFilesWork(root_);
  }
  if (unnamedFiles_) {
    int fd = OpenUnnamed(parent, mode & 0777);
    if (fd >= 0) return std::unique_ptr<PendingFile>(new PendingFile(*this, parent, {}, segments, fd));
    // A folder on another file system (a mount inside the destination) may lack unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR) ThrowWriteError(errno, "cannot create " + segments.back());
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string temporary = TemporaryName();
    int fd = ::openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode & 0777);
    if (fd >= 0) return std::unique_ptr<PendingFile>(new PendingFile(*this, parent, temporary, segments, fd));
    if (errno != EEXIST) ThrowWriteError(errno, "cannot create " + segments.back());
  }
  throw EntryError("cannot create a temporary file for " + segments.back());
}

std::vector<std::string> Destination::PlaceEntry(int parent, const std::vector<std::string>& segments,
                                                 const std::function<int(int, const std::string&)>& place) {
  const std::string& name = segments.back();
  int error = place(parent, name);
  std::vector<std::string> final = segments;
  if (error == EEXIST) {
    // An earlier entry of this name is there: this one goes into a hidden folder of its own beside it,
    // and takes the next free name when the run's entries are moved into place.
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
      char duplicate[48];
      std::snprintf(duplicate, sizeof duplicate, "%s%010zu", kDuplicatePrefix, ++duplicates_);
      if (::mkdirat(parent, duplicate, 0700) != 0) {
        error = errno;
        continue;
      }
      final.insert(final.end() - 1, duplicate);
      created_.push_back(std::vector<std::string>(final.begin(), final.end() - 1));
      int folder = OpenFolderAt(parent, duplicate);
      error = folder < 0 ? errno : place(folder, name);
      if (folder >= 0) ::close(folder);
      if (error != 0) final.erase(final.end() - 2);
    }
    if (error == 0 && renamed_++ == 0) firstRenamed_ = JoinSegments(segments);
  }
  if (error != 0) ThrowWriteError(error, "cannot place " + name);
  placed_[segments] = final;
  return final;
}

bool IsDuplicateFolderName(const std::string& name) {
  return name.size() > std::strlen(kDuplicatePrefix) && name.compare(0, std::strlen(kDuplicatePrefix), kDuplicatePrefix) == 0;
}

std::vector<std::string> Destination::PlaceTemporary(int parent, const std::string& temporary,
                                                     const std::vector<std::string>& segments) {
  try {
    return PlaceEntry(parent, segments, [&](int folder, const std::string& name) {
      return RenameNoReplace(parent, folder, temporary, name);
    });
  } catch (...) {
    ::unlinkat(parent, temporary.c_str(), 0);
    throw;
  }
}

std::vector<std::string> Destination::MakeSymlink(const std::vector<std::string>& segments, const std::string& target) {
  if (segments.empty()) throw EntryError("a link without a name");
  int parent = OpenParent(segments, true);
  std::string temporary = TemporaryName();
  if (::symlinkat(target.c_str(), parent, temporary.c_str()) != 0)
    ThrowWriteError(errno, "cannot create the link " + segments.back());
  return PlaceTemporary(parent, temporary, segments);
}

std::vector<std::string> Destination::MakeHardlink(const std::vector<std::string>& segments,
                                                   const std::vector<std::string>& targetSegments) {
  if (segments.empty() || targetSegments.empty()) throw EntryError("a hard link without a name");
  // Only what this run extracted is linked to: a file of that name that was there before is a
  // person's own, and the entry it names may have gone elsewhere.
  auto placed = placed_.find(targetSegments);
  if (placed == placed_.end())
    throw EntryError("the target of the hard link " + segments.back() + " was not extracted");
  const auto& where = placed->second;
  int targetParent = ::fcntl(OpenParent(where, false), F_DUPFD_CLOEXEC, 0);
  if (targetParent < 0) ThrowWriteError(errno, "cannot open the folder of a link target");
  struct stat st {};
  if (::fstatat(targetParent, where.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    ::close(targetParent);
    throw EntryError("the target of the hard link " + segments.back() + " was not extracted");
  }
  if (S_ISLNK(st.st_mode)) {
    // The copy of a link resolves its target from its own place, where it may climb out.
    std::string target(static_cast<std::size_t>(std::min<off_t>(st.st_size, 65536)) + 1, '\0');
    ssize_t n = ::readlinkat(targetParent, where.back().c_str(), target.data(), target.size());
    target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    if (n < 0 || !IsSafeLinkTarget(segments, target)) {
      ::close(targetParent);
      throw UnsafeEntry("refused the hard link " + segments.back() + ": the link it copies would point outside");
    }
  }
  int parent = OpenParent(segments, true);
  std::string temporary = TemporaryName();
  // linkat without AT_SYMLINK_FOLLOW links a link itself, never what it points to.
  int rc = ::linkat(targetParent, where.back().c_str(), parent, temporary.c_str(), 0);
  int error = errno;
  ::close(targetParent);
  if (rc != 0) ThrowWriteError(error, "cannot create the hard link " + segments.back());
  return PlaceTemporary(parent, temporary, segments);
}

void Destination::SetFolderTime(const std::vector<std::string>& segments, std::time_t mtime) {
  if (segments.empty() || mtime <= 0) return;
  int parent = OpenParent(segments, false);
  int fd = OpenFolderAt(parent, segments.back());
  if (fd < 0) return;
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::futimens(fd, times);
  ::close(fd);
}

}  // namespace tarvolin::platform::archive::detail
