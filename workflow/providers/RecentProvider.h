// The list of recent operations: at most 30, newest first, loaded from the local file
// "RecentsOperations" on first demand and written back whole after every change; every addition
// updates the live tile with the five newest. Future-access tokens of entries that leave the list are
// released once no remaining entry uses them. Changes are serialized by an asynchronous lock; the list
// handed out is the live one, so callers read it on the UI thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/AsyncLock.h"
#include "platform/async/Task.h"
#include "workflow/models/Operation.h"

namespace tarvolin::workflow {

class RecentProvider {
 public:
  using OperationList = std::vector<std::shared_ptr<Operation>>;

  static constexpr int MaxRecentsCount = 30;
  static constexpr const char* RecentsOperationsKey = "RecentsOperations";

  /// The provider of the current data folder (one per folder, so one per run of the application),
  /// created on first use; takes the storage provider from the factory.
  static RecentProvider& Instance();
  explicit RecentProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider);

  /// The list (the same object every time), loaded on first use; concurrent first calls share one
  /// load. A failed load reaches its callers and the next call tries again.
  platform::async::Task<std::shared_ptr<OperationList>> GetRecentsOperationAsync();
  /// Puts the operation first, drops the oldest beyond 30, writes the list, then updates the tile (a
  /// tile failure does not reach the caller).
  platform::async::Task<> AddRecentOperationAsync(std::shared_ptr<Operation> operation);
  /// Empties the list and its file and releases the entries' tokens; the tile stays as it is.
  platform::async::Task<> ClearRecentsOperationsAsync();
  /// Copies IsFileDeleted onto the first entry with the same token and writes the list.
  platform::async::Task<> UpdateSomeElement(std::shared_ptr<Operation> operation);
  /// Removes that entry (the same object) and writes the list; its token stays.
  platform::async::Task<> DeleteElement(std::shared_ptr<Operation> operation);

 protected:
  platform::async::Task<> WriteToStorageAsync();

 private:
  void ReleaseTokenIfUnused(const std::string& token) const;

  std::shared_ptr<OperationList> recentsOperation_;
  std::shared_ptr<foundation::storage::IStorageProvider> storageProvider_;
  foundation::AsyncLock asyncLock_;
  std::mutex loadMutex_;
  std::optional<platform::async::Task<std::shared_ptr<OperationList>>> loading_;
};

}  // namespace tarvolin::workflow
