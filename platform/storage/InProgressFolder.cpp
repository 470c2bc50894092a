#include "platform/storage/InProgressFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "platform/storage/AppDataPaths.h"
#include "platform/storage/UniqueName.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordSuffix = ".run";

fs::path RecordFolder() { return AppDataPaths::TemporaryFolder() / "RunsInProgress"; }

int OpenFolderNoFollow(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// The folder holding `path`, open; -1 when it cannot be opened.
int OpenParentOf(const fs::path& path) {
  fs::path parent = path.parent_path();
  return ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/// The folder `name` in `dir` (or `dir` itself for an empty name), not followed when it is a link.
std::optional<FolderIdentity> IdentityAt(int dir, const std::string& name) {
  struct statx st {};
  int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
  if (::statx(dir, name.c_str(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 || !S_ISDIR(st.stx_mode))
    return std::nullopt;
  FolderIdentity id;
  id.dev = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  id.ino = st.stx_ino;
  // The time it was made, where the file system keeps it: an inode number may be given again.
  if (st.stx_mask & STATX_BTIME)
    id.born = static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
  return id;
}

/// Removes the folder `id` at `path`: only while empty, or with everything in it.
bool RemoveFolder(const fs::path& path, const FolderIdentity& id, bool whole) {
  int parent = OpenParentOf(path);
  if (parent < 0) return false;
  std::string name = path.filename().string();
  bool removed = false;
  if (IdentityAt(parent, name) == id)
    removed = whole ? RemoveTreeAt(parent, name) == 0 : ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  ::close(parent);
  return removed;
}

/// What a record says: a folder made (its kind, identity and path), or, for "expected", a run folder
/// about to be made at `path` or the next free name after it, by a run that began before `id.born`.
struct Record {
  std::string kind;  // "run", "staging" or "expected"
  FolderIdentity id;
  fs::path path;
};

std::string Encode(const Record& record) {
  std::ostringstream out;
  out << record.kind << '\n'
      << record.id.dev << '\n' << record.id.ino << '\n' << record.id.born << '\n' << record.path.string();
  return out.str();
}

bool Decode(const std::string& text, Record& record) {
  std::istringstream in(text);
  if (!std::getline(in, record.kind) || !(in >> record.id.dev >> record.id.ino >> record.id.born) || in.get() != '\n')
    return false;
  std::string path((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  record.path = path;
  return !path.empty() && (record.kind == "run" || record.kind == "staging" || record.kind == "expected");
}

std::string RecordName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, "%016llx%s", static_cast<unsigned long long>(random()), kRecordSuffix);
  return name;
}

/// Writes the record under a fresh name in the records' folder, locked (flock) for as long as the
/// returned descriptor is open: a record whose lock is free belongs to a run that has ended. -1 when
/// it cannot be written (no data folder).
int WriteLockedRecord(const Record& record, fs::path& written) {
  // Twice: another run may remove the records' folder, empty, between its making and the write.
  for (int attempt = 0; attempt < 2; ++attempt) {
    fs::path records;
    try {
      records = RecordFolder();
    } catch (const std::exception&) {
      return -1;  // no data folder: only a kill would leave the folder
    }
    std::error_code ignored;
    fs::create_directories(records, ignored);
    fs::path target = records / RecordName();
    fs::path temporary = target;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string text = Encode(record);
    bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (whole && ::rename(temporary.c_str(), target.c_str()) == 0) {
      written = std::move(target);
      return fd;
    }
    ::unlink(temporary.c_str());
    ::close(fd);
  }
  return -1;
}

std::uint64_t NowNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

/// Removes, for an expected run folder, the folders of its name and the free names after it that were
/// made after the record and are empty.
std::size_t RemoveExpected(const Record& record) {
  int parent = OpenParentOf(record.path);
  if (parent < 0) return 0;
  std::string name = record.path.filename().string();
  std::size_t removed = 0;
  for (int n = 1; n < kMaxUniqueCandidates; ++n) {
    std::string candidate = n == 1 ? name : UniqueCandidate(name, n, true);
    struct stat st {};
    if (::fstatat(parent, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    auto id = IdentityAt(parent, candidate);
    // A folder made before the run began is not the run's: where the file system keeps no birth
    // time, none can be told apart, and none is removed.
    if (id && id->born != 0 && id->born >= record.id.born && ::unlinkat(parent, candidate.c_str(), AT_REMOVEDIR) == 0)
      ++removed;
  }
  ::close(parent);
  return removed;
}


}  // namespace

int RemoveTreeAt(int parent, const std::string& name) {
  int cur = OpenFolderNoFollow(parent, name.c_str());
  if (cur < 0) {
    // Not a folder (or a link to one): the name itself goes.
    if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
    return errno == ENOENT ? 0 : errno;
  }
  // One folder open at a time, however deep the tree: down by name, back up through "..", with the
  // names walked kept to remove each folder from the one above it.
  std::vector<std::string> below;
  int first = 0;
  auto note = [&first](int error) {
    if (error != 0 && error != ENOENT && first == 0) first = error;
  };
  for (;;) {
    std::string subfolder;
    int dup = ::fcntl(cur, F_DUPFD_CLOEXEC, 0);
    DIR* dir = dup < 0 ? nullptr : ::fdopendir(dup);
    if (dir == nullptr) {
      note(errno);
      if (dup >= 0) ::close(dup);
    } else {
      while (struct dirent* entry = ::readdir(dir)) {
        std::string child = entry->d_name;
        if (child == "." || child == "..") continue;
        if (::unlinkat(cur, child.c_str(), 0) == 0) continue;
        if (errno == EISDIR || errno == EPERM) {
          // A folder (EPERM where unlink of a folder says so): removed below, if it empties.
          subfolder = std::move(child);
          break;
        }
        note(errno);
      }
      ::closedir(dir);
    }
    if (!subfolder.empty()) {
      int next = OpenFolderNoFollow(cur, subfolder.c_str());
      if (next >= 0) {
        ::close(cur);
        cur = next;
        below.push_back(std::move(subfolder));
        continue;
      }
      note(errno);
      if (::unlinkat(cur, subfolder.c_str(), AT_REMOVEDIR) != 0) {
        // Cannot be opened nor removed: the folders above it stay too.
        ::close(cur);
        return first;
      }
      continue;
    }
    if (below.empty()) break;
    int up = OpenFolderNoFollow(cur, "..");
    ::close(cur);
    if (up < 0) {
      note(errno);
      return first;
    }
    cur = up;
    if (::unlinkat(cur, below.back().c_str(), AT_REMOVEDIR) != 0) {
      note(errno);
      ::close(cur);
      return first;
    }
    below.pop_back();
  }
  ::close(cur);
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) note(errno);
  return first;
}

std::unique_ptr<InProgressFolder> InProgressFolder::Begin(const fs::path& path, Kind kind) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto id = IdentityAt(fd, "");
  if (!id) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<InProgressFolder> folder(new InProgressFolder(fs::absolute(path), fd, *id));
  folder->recordFd_ =
      WriteLockedRecord({kind == Kind::Staging ? "staging" : "run", *id, folder->path_}, folder->record_);
  return folder;
}

std::unique_ptr<InProgressFolder> InProgressFolder::Expect(const fs::path& path) {
  // The birth times the file system gives lag the clock by up to a tick of its own: a second back
  // covers that, and a folder of the run's dated name made in that second by anyone else is unlikely.
  FolderIdentity before;
  before.born = NowNanoseconds() - 1000000000u;
  std::unique_ptr<InProgressFolder> expected(new InProgressFolder(fs::absolute(path), -1, before));
  expected->recordFd_ = WriteLockedRecord({"expected", before, expected->path_}, expected->record_);
  return expected;
}

InProgressFolder::~InProgressFolder() {
  if (recordFd_ >= 0) {
    std::error_code ignored;
    fs::remove(record_, ignored);
    ::close(recordFd_);
    // The records' folder is there only while a run goes.
    ::rmdir(record_.parent_path().c_str());
  }
  if (fd_ >= 0) ::close(fd_);
}

bool InProgressFolder::RemoveIfEmpty() { return fd_ >= 0 && RemoveFolder(path_, id_, false); }

bool InProgressFolder::RemoveWhole() { return fd_ >= 0 && RemoveFolder(path_, id_, true); }

std::size_t InProgressFolder::Sweep() {
  fs::path records;
  try {
    records = RecordFolder();
  } catch (const std::exception&) {
    return 0;
  }
  struct Found {
    Record record;
    fs::path file;
    int lock;  // the record's descriptor, locked by this sweep
  };
  std::vector<Found> found;
  std::error_code error;
  for (auto it = fs::directory_iterator(records, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Locked: its run still goes, here or in another instance of the application.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    Record record;
    std::string text;
    try {
      text = detail::ReadWholeFile(it->path());
    } catch (const std::exception&) {
    }
    if (it->path().extension() == kRecordSuffix && Decode(text, record)) {
      found.push_back({std::move(record), it->path(), fd});
    } else {
      // One cut off while it was written, or unreadable: it holds nothing to act on.
      std::error_code ignored;
      fs::remove(it->path(), ignored);
      ::close(fd);
    }
  }
  // Staging folders first: a run folder holding one is empty once it is gone.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.record.kind == "staging" && b.record.kind != "staging";
  });
  std::size_t removed = 0;
  for (const auto& [record, file, lock] : found) {
    if (record.kind == "expected") {
      removed += RemoveExpected(record);
    } else if (RemoveFolder(record.path, record.id, record.kind == "staging")) {
      ++removed;
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    ::close(lock);
  }
  ::rmdir(records.c_str());  // when empty
  return removed;
}

}  // namespace tarvolin::platform::storage
