#include "platform/storage/InProgressFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "platform/storage/AppDataPaths.h"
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

struct Record {
  InProgressFolder::Kind kind = InProgressFolder::Kind::RunFolder;
  FolderIdentity id;
  fs::path path;
};

std::string Encode(const Record& record) {
  std::ostringstream out;
  out << (record.kind == InProgressFolder::Kind::Staging ? "staging" : "run") << '\n'
      << record.id.dev << '\n' << record.id.ino << '\n' << record.id.born << '\n' << record.path.string();
  return out.str();
}

bool Decode(const std::string& text, Record& record) {
  std::istringstream in(text);
  std::string kind;
  if (!std::getline(in, kind) || !(in >> record.id.dev >> record.id.ino >> record.id.born) || in.get() != '\n')
    return false;
  std::string path((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.empty() || (kind != "run" && kind != "staging")) return false;
  record.kind = kind == "staging" ? InProgressFolder::Kind::Staging : InProgressFolder::Kind::RunFolder;
  record.path = path;
  return true;
}

std::string RecordName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, "%016llx%s", static_cast<unsigned long long>(random()), kRecordSuffix);
  return name;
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
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::unique_ptr<InProgressFolder> folder(new InProgressFolder(fs::absolute(path), fd, *id));
  // Twice: another run may remove the records' folder, empty, between its making and the write.
  for (int attempt = 0; attempt < 2 && folder->record_.empty(); ++attempt) {
    try {
      fs::path records = RecordFolder();
      fs::create_directories(records);
      fs::path record = records / RecordName();
      detail::WriteFileAtomically(record, Encode({kind, *id, folder->path_}));
      folder->record_ = std::move(record);
    } catch (const std::exception&) {
      // No data folder to record it in: the run goes on, and only a kill would leave the folder.
    }
  }
  return folder;
}

InProgressFolder::~InProgressFolder() {
  if (!record_.empty()) {
    std::error_code ignored;
    fs::remove(record_, ignored);
    // The records' folder is there only while a run goes.
    ::rmdir(record_.parent_path().c_str());
  }
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}

bool InProgressFolder::RemoveIfEmpty() { return RemoveFolder(path_, id_, false); }

bool InProgressFolder::RemoveWhole() { return RemoveFolder(path_, id_, true); }

std::size_t InProgressFolder::Sweep() {
  std::vector<std::pair<Record, fs::path>> found;
  std::error_code error;
  fs::path records;
  try {
    records = RecordFolder();
  } catch (const std::exception&) {
    return 0;
  }
  for (auto it = fs::directory_iterator(records, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    if (it->path().extension() != kRecordSuffix) continue;
    Record record;
    std::string text;
    try {
      text = detail::ReadWholeFile(it->path());
    } catch (const std::exception&) {
      continue;
    }
    if (Decode(text, record)) {
      found.emplace_back(std::move(record), it->path());
    } else {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  // Staging folders first: a run folder holding one is empty once it is gone.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first.kind == Kind::Staging && b.first.kind != Kind::Staging; });
  std::size_t removed = 0;
  for (const auto& [record, file] : found) {
    int fd = ::open(record.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      bool same = IdentityAt(fd, "") == record.id;
      // Locked: its run still goes, here or in another instance of the application.
      if (same && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        continue;
      }
      if (same && RemoveFolder(record.path, record.id, record.kind == Kind::Staging)) ++removed;
      ::close(fd);
    }
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  ::rmdir(records.c_str());  // when empty
  return removed;
}

}  // namespace tarvolin::platform::storage
