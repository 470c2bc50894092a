// StorageItemAccessList: the future-access list. It remembers files and folders (typically ones the
// user picked) under tokens, so that the application can reach them again in a later run. The list is
// persisted under the data root ("Settings/FutureAccessList.json") and every change is written
// through atomically before the call returns. Tokens are GUID texts ("{8-4-4-4-12}", upper case).
// Each entry remembers when it was added and which running process added it, so that entries nothing
// refers to any more can be released (ReleaseUnreferenced) without taking one from under a running
// instance that still uses it. The list holds at most MaxEntries: adding beyond that releases the
// oldest entries the reference check does not know, those of ended processes first.
// All members may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/IStorageItem.h"

namespace tarvolin::platform::storage {

class StorageFile;
class StorageFolder;

struct AccessListEntry {
  std::string Token;
  std::string Metadata;
};

class StorageItemAccessList {
 public:
  static constexpr std::size_t MaxEntries = 1000;
  /// Whether something the application keeps (a recent entry, a setting, a stored page) refers to a
  /// token.
  using ReferenceCheck = std::function<bool(const std::string& token)>;

  /// Loads the list kept in `file`: missing gives an empty list; a damaged file gives the entries that
  /// can still be read and is kept aside as "<file>.corrupt"; a file that is there but can't be read is
  /// left as it is and never written over (the list then lives in memory for this run; ReadProblem
  /// says why). Every change is made under a lock of the file and merged with what is on disk, so two
  /// running instances don't undo each other's changes.
  explicit StorageItemAccessList(std::filesystem::path file);

  /// Why the file couldn't be read at load ("" when it could, or there was none).
  std::string ReadProblem() const;
  /// Gives the check consulted when the list is full, made afresh each time (none: only the owner
  /// processes are looked at).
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
                                                                 std::string* problem = nullptr);
  /// Releases entries beyond MaxEntries, oldest unreferenced first.
  void Bound(std::map<std::string, Entry>& entries) const;
  /// Applies `change` to the list on disk under the file lock and keeps the result; caller holds mutex_.
  void Change(const std::function<void(std::map<std::string, Entry>&)>& change);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::string readProblem_;
  ReferenceSource referenceSource_;
};

}  // namespace tarvolin::platform::storage
