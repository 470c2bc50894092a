// GCC warns that a coroutine's result may be used uninitialised where the task runtime hands it on
// at the coroutine's end; it is always set there (a known false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "workflow/providers/RecentProvider.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>

#include "foundation/injection/Factory.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "workflow/providers/LiveTilesProvider.h"

namespace tarvolin::workflow {

using platform::async::Task;
using OperationList = RecentProvider::OperationList;

namespace {
constexpr std::size_t TileCount = 5;
}

RecentProvider& RecentProvider::Instance() {
  // One list per data folder: the list belongs to the storage it was read from.
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<RecentProvider>> instances;
  auto root = platform::storage::AppDataPaths::DataRoot();
  std::lock_guard lock(mutex);
  auto& instance = instances[root];
  if (!instance)
    instance = std::make_unique<RecentProvider>(
        foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>());
  return *instance;
}

RecentProvider::RecentProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider)
    : storageProvider_(std::move(storageProvider)) {}

Task<std::shared_ptr<OperationList>> RecentProvider::GetRecentsOperationAsync() {
  std::optional<Task<std::shared_ptr<OperationList>>> load;
  {
    std::lock_guard lock(loadMutex_);
    if (!loading_ || loading_->IsFaulted() || loading_->IsCanceled()) {
      loading_ = [](RecentProvider* self) -> Task<std::shared_ptr<OperationList>> {
        auto reading = self->storageProvider_->ReadFromFileAsync<OperationList>(RecentsOperationsKey);
        auto stored = co_await reading;
        auto list = std::make_shared<OperationList>();
        for (auto& operation : stored)
          if (operation) list->push_back(std::move(operation));
        self->recentsOperation_ = list;
        co_return list;
      }(this);
    }
    load = *loading_;
  }
  co_return co_await *load;
}

void RecentProvider::ReleaseTokenIfUnused(const std::string& token) const {
  if (token.empty()) return;
  for (const auto& operation : *recentsOperation_)
    if (operation->FileToken() == token) return;
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  if (list->ContainsItem(token)) list->Remove(token);
}

Task<> RecentProvider::AddRecentOperationAsync(std::shared_ptr<Operation> operation) {
  if (!operation) co_return;
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
  auto loading = GetRecentsOperationAsync();
  auto list = co_await loading;
  list->insert(list->begin(), std::move(operation));
  if (list->size() > static_cast<std::size_t>(MaxRecentsCount)) {
    auto removed = list->back();
    list->pop_back();
    ReleaseTokenIfUnused(removed->FileToken());
  }
  // The list is kept first; the tile only mirrors it, so its failure must not cost the list.
  std::exception_ptr writeFailure;
  try {
    auto writing = WriteToStorageAsync();
    co_await writing;
  } catch (...) {
    writeFailure = std::current_exception();
  }
  try {
    OperationList newest(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(std::min(TileCount, list->size())));
    LiveTilesProvider::Instance().UpdateTiles(newest);
  } catch (const std::exception&) {
  }
  if (writeFailure) std::rethrow_exception(writeFailure);
}

Task<> RecentProvider::ClearRecentsOperationsAsync() {
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
  auto loading = GetRecentsOperationAsync();
  auto list = co_await loading;
  auto accessList = platform::storage::StorageApplicationPermissions::FutureAccessList();
  for (const auto& operation : *list) {
    const auto& token = operation->FileToken();
    if (!token.empty() && accessList->ContainsItem(token)) accessList->Remove(token);
  }
  list->clear();
  auto writing = WriteToStorageAsync();
  co_await writing;
}

Task<> RecentProvider::UpdateSomeElement(std::shared_ptr<Operation> operation) {
  if (!operation) co_return;
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
  auto loading = GetRecentsOperationAsync();
  auto list = co_await loading;
  auto found = std::find_if(list->begin(), list->end(),
                            [&](const auto& entry) { return entry->FileToken() == operation->FileToken(); });
  if (found == list->end()) co_return;
  (*found)->SetIsFileDeleted(operation->IsFileDeleted());
  auto writing = WriteToStorageAsync();
  co_await writing;
}

Task<> RecentProvider::DeleteElement(std::shared_ptr<Operation> operation) {
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
  auto loading = GetRecentsOperationAsync();
  auto list = co_await loading;
  auto found = std::find(list->begin(), list->end(), operation);
  if (found != list->end()) list->erase(found);
  auto writing = WriteToStorageAsync();
  co_await writing;
}

Task<> RecentProvider::WriteToStorageAsync() {
  // The writer runs on the thread pool: it gets copies, so the UI may go on changing the entries.
  OperationList snapshot;
  if (recentsOperation_)
    for (const auto& operation : *recentsOperation_) snapshot.push_back(std::make_shared<Operation>(*operation));
  return storageProvider_->WriteToFileAsync<OperationList>(RecentsOperationsKey, std::move(snapshot));
}

}  // namespace tarvolin::workflow
