// StorageItemAccessList: the future-access list. It remembers files and folders (typically ones the
// user picked) under tokens, so that the application can reach them again in a later run. The list is
// persisted under the data root ("Settings/FutureAccessList.json"); a change is written through
// atomically before the call returns, unless another running instance holds the file's lock: then the
// change is made in memory at once and written in the background when the lock is free (no caller
// waits on another instance, and no write goes past its lock; Flush() writes what is pending). Tokens
// are GUID texts ("{8-4-4-4-12}", upper case).
// Each entry remembers when it was added and which running process added it, so that entries nothing
// refers to any more can be released (ReleaseUnreferenced) without taking one from under a running
// instance that still uses it. Beyond MaxEntries, adding releases the oldest entries that nothing
// refers to and that no running instance added; entries in use are never released for room, so the
// list may grow past MaxEntries while they are. Capacity() is the true limit: a change that would
// grow the list past it is refused whole (AccessListFullException) and changes nothing.
// All members may be called from any thread.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/IStorageItem.h"

namespace tarvolin::platform::storage {

class StorageFile;
class StorageFolder;

/// A change refused because the list would grow past its capacity; nothing was changed.
class AccessListFullException : public IOException {
 public:
  AccessListFullException(std::size_t capacity, std::size_t wanted)
      : IOException("The list of remembered files can hold " + std::to_string(capacity) +
                    " files and folders; this change would make it " + std::to_string(wanted) + "."),
        capacity_(capacity),
        wanted_(wanted) {}
  std::size_t Capacity() const noexcept { return capacity_; }
  std::size_t Wanted() const noexcept { return wanted_; }

 private:
  std::size_t capacity_;
  std::size_t wanted_;
};

struct AccessListEntry {
  std::string Token;
  std::string Metadata;
};

class StorageItemAccessList {
 public:
  static constexpr std::size_t MaxEntries = 1000;
  /// The true limit of entries (see above).
  static constexpr std::size_t DefaultCapacity = 100000;
  static std::size_t Capacity();
  /// Replaces DefaultCapacity for the rest of the process (tests); zero restores it.
  static void SetCapacityForTesting(std::size_t capacity);
  /// How often a background write waits for a lock another instance holds before it leaves the
  /// changes pending for the next change or Flush().
  static constexpr int WriteAttempts = 3;
  /// Whether something the application keeps (a recent entry, a setting, a stored page) refers to a
  /// token.
  using ReferenceCheck = std::function<bool(const std::string& token)>;

  /// Loads the list kept in `file`: missing gives an empty list; a damaged file gives the entries that
  /// can still be read and is kept aside as "<file>.corrupt"; a file that is there but can't be read is
  /// left as it is and never written over (the list then lives in memory for this run; ReadProblem
  /// says why). Every change is made under a lock of the file and merged with what is on disk, so two
  /// running instances don't undo each other's changes.
  explicit StorageItemAccessList(std::filesystem::path file);
  /// Waits for a background write, then writes what is still pending (a failure is reported).
  ~StorageItemAccessList();
  StorageItemAccessList(const StorageItemAccessList&) = delete;
  StorageItemAccessList& operator=(const StorageItemAccessList&) = delete;

  /// Writes the changes still pending now, on the calling thread, waiting for the file's lock as long
  /// as SharedFileLock does; raises the failure (StoreBusyException when another instance held it).
  void Flush();

  /// Why the file couldn't be read at load ("" when it could, or there was none).
  std::string ReadProblem() const;
  /// False when the file could not be read whole at load (unreadable, or damaged and only partly
  /// recovered): an entry missing now may still be named in the file or its damaged copy.
  bool IsComplete() const;
  /// Gives the check consulted when the list is full, made afresh each time (none: only the owner
  /// processes are looked at). A source that throws means the references can't be known now: then
  /// nothing is released for room.
  using ReferenceSource = std::function<ReferenceCheck()>;
  void SetReferenceSource(ReferenceSource source);
  /// Releases every entry that `isReferenced` does not know and that no running process added (this
  /// one included); returns how many were released.
  std::size_t ReleaseUnreferenced(const ReferenceCheck& isReferenced);

  /// Remembers `item` under a new token and returns the token.
  std::string Add(const std::shared_ptr<IStorageItem>& item, const std::string& metadata = {});
  /// Remembers each of `items` under a new token, all in one write; returns the tokens in the items'
  /// order. Many files opened at once cost one write, not one each.
  std::vector<std::string> AddMany(const std::vector<std::shared_ptr<IStorageItem>>& items);
  /// Remembers `item` under `token`, replacing what the token named before.
  void AddOrReplace(const std::string& token, const std::shared_ptr<IStorageItem>& item,
                    const std::string& metadata = {});
  bool ContainsItem(const std::string& token) const;
  void Remove(const std::string& token);
  void Clear();
  std::vector<AccessListEntry> Entries() const;

  /// The file of `token`, on the thread pool. Unknown token or a folder's token: ArgumentException;
  /// a file that is gone: FileNotFoundException.
  async::Task<std::shared_ptr<StorageFile>> GetFileAsync(const std::string& token) const;
  async::Task<std::shared_ptr<StorageFolder>> GetFolderAsync(const std::string& token) const;
  async::Task<std::shared_ptr<IStorageItem>> GetItemAsync(const std::string& token) const;

 private:
  struct Entry {
    std::string path;
    bool isFolder = false;
    std::string metadata;
    std::int64_t added = 0;  // milliseconds since the Unix epoch; 0 for entries of earlier builds
    std::string owner;       // "<pid>:<start time>" of the process that added it
  };
  Entry Find(const std::string& token) const;
  /// The entries kept in `file`, as many as can be read (none when there is no file); a damaged file
  /// is moved aside when asked. A file that can't be read: nothing, and `problem` says why.
  static std::optional<std::map<std::string, Entry>> ReadEntries(const std::filesystem::path& file, bool keepDamaged,
                                                                 std::string* problem = nullptr, bool* damaged = nullptr);
  using ChangeFunction = std::function<void(std::map<std::string, Entry>&)>;
  /// Releases entries beyond MaxEntries, oldest unreferenced first.
  void Bound(std::map<std::string, Entry>& entries) const;
  /// Refuses `after` when it grows the list past Capacity().
  static void CheckCapacity(const std::map<std::string, Entry>& before, const std::map<std::string, Entry>& after);
  /// Applies `change` (which must own what it uses: it may run again later, on what is on disk then)
  /// to the list on disk under the file lock and keeps the result, or in memory with a background write
  /// when another instance holds the lock; caller holds mutex_.
  void Change(ChangeFunction change);
  /// Under the file's lock and mutex_: the list on disk with the pending changes and `change` applied,
  /// written and kept.
  void WriteLocked(const ChangeFunction* change);
  /// Starts the background write of pending_; caller holds mutex_.
  void ScheduleWrite();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::string readProblem_;
  bool damaged_ = false;
  ReferenceSource referenceSource_;
  std::vector<ChangeFunction> pending_;  // made in memory, not yet on disk
  bool writeScheduled_ = false;
  bool closing_ = false;
  std::condition_variable writerDone_;
};

}  // namespace tarvolin::platform::storage
