// Folders a run makes among a person's files and tidies before it ends: the folder an unpack makes for
// its entries ("Tarvolin <date>"), removed when the run leaves it empty, and the engine's hidden staging
// folder, removed with what is left in it. While its run goes, each is recorded in the application's
// data folder, the record held under a lock (flock) by the run, so that a start after a kill can tidy
// what the killed run could not: a staging folder goes whole, a run folder only when it is empty. A
// folder is known by its device, inode and birth time as well as its path: one that was replaced
// meanwhile is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tarvolin::platform::storage {

/// A folder as the file system knows it: device, inode and, where kept, the time it was made.
struct FolderIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t born = 0;  // nanoseconds since 1970; 0 where the file system keeps no such time
  bool operator==(const FolderIdentity&) const = default;
};

class InProgressFolder {
 public:
  enum class Kind {
    RunFolder,  // holds what the run made for the person; removed only while empty
    Staging,    // the engine's own; removed with everything in it
  };

  /// Takes charge of the folder at `path`, which this run has just made: locks it and records it. Null
  /// when the folder cannot be opened; without a data folder it is locked but not recorded.
  static std::unique_ptr<InProgressFolder> Begin(const std::filesystem::path& path, Kind kind);
  /// Records, before a run folder is made at `path` (or at the next free name after it, "name (2)"),
  /// that it is about to be: a kill before Begin then leaves a record by which the next start finds
  /// the folder, by its name and by its having been made after the record (where the file system keeps
  /// the time a folder was made). Drop it once Begin has taken charge of the folder.
  static std::unique_ptr<InProgressFolder> Expect(const std::filesystem::path& path);
  /// Drops the record and the lock; the folder stays as it is.
  ~InProgressFolder();
  InProgressFolder(const InProgressFolder&) = delete;
  InProgressFolder& operator=(const InProgressFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  /// The folder, open (without following links) for as long as this object lives.
  int Descriptor() const { return fd_; }
  /// Removes the folder when it is empty and still the one made; true when it is gone.
  bool RemoveIfEmpty();
  /// Removes the folder and everything in it (walked without following links); true when it is gone.
  bool RemoveWhole();

  /// Tidies the recorded folders whose runs have ended without tidying them (their lock is free);
  /// folders of runs still going, in this process or another, stay. Returns how many were removed.
  static std::size_t Sweep();

 private:
  InProgressFolder(std::filesystem::path path, int fd, FolderIdentity id)
      : path_(std::move(path)), fd_(fd), id_(id) {}

  std::filesystem::path path_;
  int fd_;  // -1 for an expected folder
  FolderIdentity id_;
  std::filesystem::path record_;
  int recordFd_ = -1;  // holds the record's lock
};

/// Removes `name` in the folder `parent` and, when it is a folder, everything in it; links are removed,
/// never followed. Returns 0, or the errno of the first failure.
int RemoveTreeAt(int parent, const std::string& name);

}  // namespace tarvolin::platform::storage
