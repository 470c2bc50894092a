// Writes extracted entries under one destination folder and nowhere else: the hidden folder a run
// writes into (Staging.h), which holds nothing but what the run made. Every path is walked from the
// destination one folder at a time without following links (a link or a file in the way refuses the
// entry), files are written as unnamed files linked into place only when complete (where the file
// system has no unnamed files, under a hidden temporary name renamed into place), so that no partial
// file is ever visible, not even after the process was killed. Nothing that is already there is ever
// replaced: an entry whose name an earlier entry of the run took goes into a hidden folder of its own
// beside it (kDuplicatePrefix), to be given the next free name, "name (2).ext", when the run's entries
// are moved into place. Owners are never changed, and files keep their stored permission bits less
// setuid, setgid, sticky and the umask. A full disk ends the run (ArchiveException with the disk-full
// HRESULT); any other failure refuses one entry (EntryError).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvolin::platform::archive::detail {

/// One entry could not be written; the run goes on with the next.
class EntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// An entry left out because writing it would be unsafe (it would land or point outside the
/// destination, or it is a device, FIFO or socket); the run goes on and can still complete.
class UnsafeEntry : public EntryError {
 public:
  using EntryError::EntryError;
};

class Destination;

/// A file being written, unnamed (or under its temporary name); gone unless committed.
class PendingFile {
 public:
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void WriteAt(std::int64_t offset, const void* data, std::size_t size);
  /// Gives the file its final size and time and links (or renames) it into place under a free name;
  /// returns the path it got, from the destination.
  std::vector<std::string> Commit(std::int64_t size, std::time_t mtime);

 private:
  friend class Destination;
  PendingFile(Destination& owner, int parent, std::string temporary, std::vector<std::string> segments, int fd)
      : owner_(owner), parent_(parent), temporary_(std::move(temporary)), segments_(std::move(segments)),
        name_(segments_.back()), fd_(fd) {}
  void Abort();

  Destination& owner_;
  int parent_;
  std::string temporary_;  // empty for an unnamed file
  std::vector<std::string> segments_;
  std::string name_;
  int fd_;
  std::int64_t extent_ = 0;  // the end of the data written so far
};

class Destination {
 public:
  /// Opens (creating it when missing) the destination folder.
  explicit Destination(const std::filesystem::path& folder);
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  void MakeDirectory(const std::vector<std::string>& segments);
  /// The file is created with the entry's permission bits (`mode` & 0777) less the umask.
  std::unique_ptr<PendingFile> BeginFile(const std::vector<std::string>& segments, mode_t mode);
  /// Makes the link under a free name; returns the path it got, from the destination.
  std::vector<std::string> MakeSymlink(const std::vector<std::string>& segments, const std::string& target);
  /// Links to what this run placed for the entry `targetSegments` (wherever a taken name put it); a
  /// target the run did not extract is refused. A hard link to a symbolic link is a second link with
  /// the same target: it is refused (UnsafeEntry) when that target leads outside from the link's own
  /// place. Returns the path the link got, from the destination.
  std::vector<std::string> MakeHardlink(const std::vector<std::string>& segments,
                                        const std::vector<std::string>& targetSegments);
  /// Gives an extracted folder its stored modification time (nothing happens when it is not a folder).
  void SetFolderTime(const std::vector<std::string>& segments, std::time_t mtime);
  /// Takes back what a run made before it had to stop: the files and links at `entries`, then the
  /// folders this destination created that are empty by then, deepest first.
  void RemoveMade(const std::vector<std::vector<std::string>>& entries) noexcept;
  /// Takes back one file this run placed at `placed` (found to be damaged after it was written).
  void RemoveFile(const std::vector<std::string>& placed) noexcept;

  /// How many entries were set aside because an earlier entry took their name, and the path of the
  /// first of them ("/"-separated; empty for none).
  std::size_t RenamedCount() const { return renamed_; }
  const std::string& FirstRenamed() const { return firstRenamed_; }

 private:
  friend class PendingFile;
  /// Places the entry `segments` through `place(folder, name)` (0 or an errno) in `parent`, or in a
  /// hidden folder of its own beside the entry that took its name first; returns where it went.
  std::vector<std::string> PlaceEntry(int parent, const std::vector<std::string>& segments,
                                      const std::function<int(int, const std::string&)>& place);
  /// A descriptor of the folder holding the last segment (owned by the cache; do not close).
  int OpenParent(const std::vector<std::string>& segments, bool create);
  /// Gives the item at the hidden name `temporary` the entry's name, or the next free one.
  std::vector<std::string> PlaceTemporary(int parent, const std::string& temporary,
                                          const std::vector<std::string>& segments);

  int root_ = -1;
  bool unnamedFiles_ = true;
  bool unnamedProbed_ = false;
  std::vector<std::string> cachedPath_;
  int cachedFd_ = -1;
  std::vector<std::vector<std::string>> created_;  // the folders made, as paths from the destination
  std::map<std::vector<std::string>, std::vector<std::string>> placed_;  // entry path -> where it went
  std::size_t renamed_ = 0;
  std::string firstRenamed_;
  std::size_t duplicates_ = 0;
};

/// The hidden folders that hold an entry whose name an earlier entry of the run took, one each, named
/// with this prefix and a running number of ten digits (so that they sort in the order they were made).
inline constexpr const char* kDuplicatePrefix = ".tarvolin-dup-";
bool IsDuplicateFolderName(const std::string& name);

/// Opens the destination folder, making it when missing; throws ArchiveException when it cannot.
int OpenDestinationFolder(const std::filesystem::path& folder);

/// Throws the disk-full ArchiveException for ENOSPC/EDQUOT, an EntryError otherwise.
[[noreturn]] void ThrowWriteError(int error, const std::string& what);

/// A temporary file name that cannot be mistaken for a finished file.
std::string TemporaryName();

/// Whether unnamed files (O_TMPFILE) can be created in `folder` and linked into it here: the file
/// system must have them and the process must be able to link them (through /proc or by descriptor).
bool UnnamedFilesWork(int folder);
/// An unnamed file in `folder`, open for writing; -1 with errno set when it cannot be made.
int OpenUnnamed(int folder, mode_t mode);
/// Gives the unnamed file `fd` the name `name` in `folder`; never replaces anything (EEXIST when the
/// name is taken). Returns 0, or the errno of the failure.
int LinkUnnamed(int fd, int folder, const std::string& name);
/// Renames `from` to `to` in `folder` only when `to` is free (EEXIST otherwise); 0 or the errno.
int RenameNoReplace(int folder, const std::string& from, const std::string& to);
/// The same from the folder `fromFolder` into the folder `toFolder`.
int RenameNoReplace(int fromFolder, int toFolder, const std::string& from, const std::string& to);
/// Places something under `name` or, while that is taken, the next free name in the style the
/// application names copies with ("name (2).ext", "name (3).ext", ...): `place(candidate)` returns 0
/// or an errno, and only EEXIST moves on. Returns 0 with `placedAs` set, or the errno of the failure.
/// A folder's number goes last ("v1.2 (2)"), a file's before its extension.
int PlaceUnderFreeName(const std::string& name, const std::function<int(const std::string&)>& place,
                       std::string& placedAs, bool isFolder = false);

}  // namespace tarvolin::platform::archive::detail
