// StorageItemAccessList: the future-access list. It remembers files and folders (typically ones the
// user picked) under tokens, so that the application can reach them again in a later run. The list is
// persisted under the data root ("Settings/FutureAccessList.json") and every change is written
// through atomically before the call returns. Tokens are GUID texts ("{8-4-4-4-12}", upper case).
// All members may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
  /// Loads the list kept in `file`: missing gives an empty list; a damaged file gives the entries that
  /// can still be read and is kept aside as "<file>.corrupt". Every change is made under a lock of the
  /// file and merged with what is on disk, so two running instances don't undo each other's changes.
  explicit StorageItemAccessList(std::filesystem::path file);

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
  };
  Entry Find(const std::string& token) const;
  /// The entries kept in `file`, as many as can be read; a damaged file is moved aside when asked.
  static std::map<std::string, Entry> ReadEntries(const std::filesystem::path& file, bool keepDamaged);
  /// Applies `change` to the list on disk under the file lock and keeps the result; caller holds mutex_.
  void Change(const std::function<void(std::map<std::string, Entry>&)>& change);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace tarvolin::platform::storage
