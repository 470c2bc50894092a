// The list of recent operations: at most 30, newest first, loaded from the local file
// "RecentsOperations" on first demand; every addition updates the live tile with the five newest.
//
// Another running instance may change the file meanwhile, so a change is never written as this
// instance's whole copy: under the file's lock (SharedFile), this instance's changes not yet written
// (additions, removals, marks, a clear) are laid over what is on disk at that moment, the result is
// written, and the live list takes it. The live list shows a change at once; only the write waits for
// the lock (a few times, then it fails), and a change whose write fails stays pending for the next
// write. Reading needs no lock.
// A damaged file gives every entry read whole before the damage; it is moved aside as
// "RecentsOperations.corrupt" and the recovered entries are written anew.
//
// Future-access tokens of entries that leave the list are released once no remaining entry, saved
// setting or stored page uses them. Changes are serialized by an asynchronous lock; the list handed out
// is the live one, so callers read it on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/AsyncLock.h"
#include "platform/async/Task.h"
#include "workflow/models/Operation.h"
#include "workflow/providers/IToastProvider.h"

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
  /// AddRecentOperationAsync in two steps: `Listed` completes as soon as the live list shows the entry
  /// (or the addition failed before that), `Saved` when it is written (its failure says why not).
  struct Addition {
    platform::async::Task<> Listed;
    platform::async::Task<> Saved;
  };
  Addition AddRecentOperation(std::shared_ptr<Operation> operation);
  /// Waits for `saved` (on the caller's context); when it failed, logs why and shows `text` as a toast.
  static platform::async::Task<> SayWhenNotSavedAsync(platform::async::Task<> saved, std::shared_ptr<IToastProvider> toasts,
                                                      std::string text);
  /// Completes once every change made before the call has been written, or its write has failed.
  platform::async::Task<> WhenWrittenAsync();
  /// How often a write waits for a lock another instance holds before it fails.
  static constexpr int WriteAttempts = 3;
  /// Empties the list and its file and releases the entries' tokens (those nothing else refers to);
  /// the tile stays as it is.
  platform::async::Task<> ClearRecentsOperationsAsync();
  /// Copies IsFileDeleted onto the first entry with the same token and writes the list.
  platform::async::Task<> UpdateSomeElement(std::shared_ptr<Operation> operation);
  /// Removes that entry (the same object, or on disk the first entry equal to it) and writes the list;
  /// its token stays.
  platform::async::Task<> DeleteElement(std::shared_ptr<Operation> operation);

 protected:
  /// Writes the changes not yet written (see above).
  platform::async::Task<> WriteToStorageAsync();

 private:
  /// One change, made to the live list (`live` true) and again to the list read from disk; tokens of
  /// entries it drops go to `leaving`.
  using Change = std::function<void(OperationList& list, std::vector<std::string>& leaving, bool live)>;
  /// Applies `change` to the live list at once (then calls `listed`) and queues it for the file; then
  /// writes.
  platform::async::Task<> ChangeAsync(Change change, std::function<void()> listed = {});
  platform::async::Task<> AddRecentOperationAsync(std::shared_ptr<Operation> operation, std::function<void()> listed);
  void ReleaseTokensIfUnused(const std::vector<std::string>& tokens) const;

  std::shared_ptr<OperationList> recentsOperation_;
  std::vector<Change> pending_;
  std::mutex pendingMutex_;  // pending_ is added to by the UI and taken by the writer
  std::shared_ptr<foundation::storage::IStorageProvider> storageProvider_;
  foundation::AsyncLock asyncLock_;
  std::mutex loadMutex_;
  std::optional<platform::async::Task<std::shared_ptr<OperationList>>> loading_;
};

}  // namespace tarvolin::workflow
