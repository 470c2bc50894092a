#include "platform/archive/detail/Staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/Destination.h"
#include "platform/archive/worker/WorkerClient.h"

namespace tarvolin::platform::archive::detail {

namespace {

int OpenSubfolder(int parent, const std::string& name) {
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// The names in the folder `fd`, sorted, so that free names are given in the same order every time.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = dup < 0 ? nullptr : ::fdopendir(dup);
  if (dir == nullptr) {
    if (dup >= 0) ::close(dup);
    return names;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

class Mover {
 public:
  explicit Mover(Staging::Placed& placed) : placed_(placed) {}

  /// Moves what is in `from` into `to`; `where` is the path of `to` from the destination ("" for it).
  void Merge(int from, int to, const std::string& where) {
    std::vector<std::string> duplicates;
    for (const auto& name : NamesIn(from)) {
      if (IsDuplicateFolderName(name)) {
        duplicates.push_back(name);
      } else {
        Place(from, to, name, where);
      }
    }
    // The entries that shared a name with an earlier one of the run, in the order they came, each after
    // the one that took its name.
    for (const auto& folder : duplicates) {
      int held = OpenSubfolder(from, folder);
      if (held < 0) continue;
      for (const auto& name : NamesIn(held)) Place(held, to, name, where);
      ::close(held);
    }
  }

 private:
  void Place(int from, int to, const std::string& name, const std::string& where) {
    // What the engine had not finished, and what no entry can be, stays behind to be removed.
    if (worker::IsUnfinishedName(name)) return;
    struct stat staged {};
    if (::fstatat(from, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(staged.st_mode) && !S_ISDIR(staged.st_mode) && !S_ISLNK(staged.st_mode)) return;
    std::string path = where.empty() ? name : where + "/" + name;
    int error = RenameNoReplace(from, to, name, name);
    if (error == 0) return;
    if (error != EEXIST) return Fail(path, error);
    struct stat there {};
    if (S_ISDIR(staged.st_mode) && ::fstatat(to, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(there.st_mode))
      return MergeInto(from, to, name, path, there);
    // Taken by something else than a folder to merge with: beside it, under the next free name.
    std::string placedAs;
    error = PlaceUnderFreeName(
        name, [&](const std::string& candidate) { return RenameNoReplace(from, to, name, candidate); }, placedAs,
        S_ISDIR(staged.st_mode));
    if (error != 0) return Fail(path, error);
    if (placed_.renamed.Count++ == 0) placed_.renamed.First = where.empty() ? placedAs : where + "/" + placedAs;
  }

  /// Merges the staged folder `name` into the folder of that name that was there (`there`, as it was
  /// before anything went into it), which keeps its times.
  void MergeInto(int from, int to, const std::string& name, const std::string& path, const struct stat& there) {
    int source = OpenSubfolder(from, name);
    int target = OpenSubfolder(to, name);
    if (source >= 0 && target >= 0) {
      Merge(source, target, path);
      struct timespec times[2] = {there.st_atim, there.st_mtim};
      ::futimens(target, times);
    } else {
      Fail(path, errno);
    }
    if (source >= 0) ::close(source);
    if (target >= 0) ::close(target);
  }

  void Fail(const std::string& path, int error) {
    if (placed_.failed++ == 0) placed_.firstFailure = "cannot place " + path + ": " + std::strerror(error);
  }

  Staging::Placed& placed_;
};

std::string StagingName() {
  // The engine's own hidden name, which no extracted entry can take.
  std::string name = TemporaryName();
  return name.substr(0, name.size() - std::strlen(".part")) + ".unpack";
}

}  // namespace

Staging::Staging(const std::filesystem::path& destination) : destination_(OpenDestinationFolder(destination)) {
  for (int attempt = 0; attempt < 8 && !folder_; ++attempt) {
    std::string name = StagingName();
    if (::mkdirat(destination_, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      int error = errno;
      ::close(destination_);
      if (error == ENOSPC || error == EDQUOT)
        throw ArchiveException::DiskFull("There is not enough space on the disk: cannot write into " +
                                         destination.string());
      throw ArchiveException::Failed("Cannot write into the destination folder " + destination.string() + ": " +
                                     std::strerror(error));
    }
    folder_ = storage::InProgressFolder::Begin(destination / name, storage::InProgressFolder::Kind::Staging);
    if (!folder_) ::unlinkat(destination_, name.c_str(), AT_REMOVEDIR);
  }
  if (!folder_) {
    ::close(destination_);
    throw ArchiveException::Failed("Cannot write into the destination folder " + destination.string() + ".");
  }
}

Staging::~Staging() {
  folder_->RemoveWhole();
  ::close(destination_);
}

Staging::Placed Staging::PlaceAll() {
  Placed placed;
  Mover(placed).Merge(folder_->Descriptor(), destination_, "");
  return placed;
}

}  // namespace tarvolin::platform::archive::detail
