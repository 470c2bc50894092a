#include "workflow/providers/RecentProvider.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "foundation/injection/Factory.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "workflow/providers/AccessListKeeper.h"
#include "workflow/providers/LiveTilesProvider.h"

namespace tarvolin::workflow {

using platform::async::Task;
using OperationList = RecentProvider::OperationList;

namespace {
constexpr std::size_t TileCount = 5;

using foundation::serialization::ISerializer;

/// Two entries for the same run: everything but the mark "deleted", which is changed in place.
bool SameRun(const Operation& a, const Operation& b) {
  return a.FileToken() == b.FileToken() && a.Name() == b.Name() && a.Path() == b.Path() && a.Type() == b.Type() &&
         a.Date() == b.Date() && a.Size() == b.Size();
}

struct StoredList {
  OperationList list;
  bool damaged = false;
};

/// The entries of the stored text, each taken as soon as it has been read whole, so a damaged or
/// cut-off file still gives every entry before the damage.
StoredList ReadStored(const std::string& text, ISerializer& serializer) {
  StoredList stored;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return stored;
  std::vector<nlohmann::json> items;
  nlohmann::json::parser_callback_t collect = [&](int depth, nlohmann::json::parse_event_t event,
                                                  nlohmann::json& parsed) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::object_end) items.push_back(parsed);
    return true;
  };
  auto document = nlohmann::json::parse(text, collect, false);
  stored.damaged = document.is_discarded() || !document.is_array();
  for (const auto& item : items) {
    try {
      platform::io::MemoryStream stream(item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false);
      if (auto operation = serializer.Deserialize<std::shared_ptr<Operation>>(stream))
        stored.list.push_back(std::move(operation));
      else
        stored.damaged = true;
    } catch (...) {
      stored.damaged = true;  // an entry that does not read: the file is kept aside with it
    }
  }
  return stored;
}

std::string WriteStored(const OperationList& list, ISerializer& serializer) {
  platform::io::MemoryStream stream;
  serializer.Serialize<OperationList>(stream, list);
  return stream.ToString();
}

/// Drops entries beyond the limit; their tokens go to `leaving`.
void Trim(OperationList& list, std::vector<std::string>& leaving) {
  while (list.size() > static_cast<std::size_t>(RecentProvider::MaxRecentsCount)) {
    leaving.push_back(list.back()->FileToken());
    list.pop_back();
  }
}

std::filesystem::path ListFile() {
  return platform::storage::AppDataPaths::LocalFolder() / RecentProvider::RecentsOperationsKey;
}

/// Under the file's lock: the list on disk now, `change` applied, written back when `change` says so
/// (a damaged file is always written anew, after it was set aside). Returns the list.
OperationList ChangeStored(ISerializer& serializer, const std::function<bool(OperationList&)>& change,
                           std::chrono::milliseconds wait = platform::storage::SharedFileLock::Wait()) {
  OperationList result;
  auto file = ListFile();
  platform::storage::ChangeSharedFile(
      file,
      [&](const std::optional<std::string>& onDisk) -> std::optional<std::string> {
        auto stored = onDisk ? ReadStored(*onDisk, serializer) : StoredList{};
        bool write = change(stored.list);
        if (stored.damaged) {
          // Kept for a person or a later build to look at; only then is the file written anew.
          platform::storage::KeepDamagedAside(file);
          write = true;
        }
        result = std::move(stored.list);
        if (!write) return std::nullopt;
        return WriteStored(result, serializer);
      },
      wait);
  return result;
}

/// The list as it is on disk, read without the lock (a whole file is always there: writes replace it
/// atomically). A damaged file is set aside and written anew when the lock is free now; otherwise the
/// next write does that.
OperationList LoadStored(ISerializer& serializer) {
  auto file = ListFile();
  std::error_code error;
  if (std::filesystem::status(file, error).type() == std::filesystem::file_type::not_found) return {};
  std::ifstream in(file, std::ios::binary);
  if (error || !in) throw platform::IOException(file.string() + " can't be opened.");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw platform::IOException(file.string() + " can't be read.");
  auto stored = ReadStored(text, serializer);
  if (!stored.damaged) return std::move(stored.list);
  try {
    return ChangeStored(serializer, [](OperationList&) { return false; }, std::chrono::milliseconds(0));
  } catch (const platform::storage::StoreBusyException&) {
    return std::move(stored.list);
  }
}
}  // namespace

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
        auto reading = platform::async::Run([serializer = self->storageProvider_->Serializer()] {
          try {
            return LoadStored(*serializer);
          } catch (const std::exception& error) {
            // The file is left as it is: no write goes over a list that could not be read.
            platform::storage::StorageWarnings::Report("The recent list " + ListFile().string() +
                                                       " can't be read: " + error.what());
            return OperationList{};
          }
        });
        auto stored = co_await reading;
        auto list = std::make_shared<OperationList>(std::move(stored));
        self->recentsOperation_ = list;
        co_return list;
      }(this);
    }
    load = *loading_;
  }
  co_return co_await *load;
}

void RecentProvider::ReleaseTokensIfUnused(const std::vector<std::string>& tokens) const {
  auto accessList = platform::storage::StorageApplicationPermissions::FutureAccessList();
  for (const auto& token : tokens) {
    if (token.empty() || !accessList->ContainsItem(token)) continue;
    bool used = std::any_of(recentsOperation_->begin(), recentsOperation_->end(),
                            [&](const auto& operation) { return operation->FileToken() == token; });
    if (used || AccessListKeeper::IsReferencedOutsideRecents(token)) continue;
    try {
      accessList->Remove(token);
    } catch (const std::exception&) {
      // Released at a later start, when nothing refers to it.
    }
  }
}

Task<> RecentProvider::ChangeAsync(Change change, std::function<void()> listed) {
  auto loading = GetRecentsOperationAsync();
  auto list = co_await loading;
  // The live list shows the change at once, whether or not it reaches the file now: the file may wait
  // for another instance's lock, the live list never does.
  std::vector<std::string> leaving;
  change(*list, leaving, true);
  Trim(*list, leaving);
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(change));
  }
  if (listed) listed();
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
  std::exception_ptr failure;
  try {
    auto writing = WriteToStorageAsync();
    co_await writing;
  } catch (...) {
    failure = std::current_exception();
  }
  ReleaseTokensIfUnused(leaving);
  if (failure) std::rethrow_exception(failure);
}

RecentProvider::Addition RecentProvider::AddRecentOperation(std::shared_ptr<Operation> operation) {
  platform::async::TaskCompletionSource<> listed;
  auto saved = AddRecentOperationAsync(std::move(operation), [listed] { listed.TrySetResult(); });
  // A failure before the entry was listed ends the wait for it as well; Saved says what failed.
  auto ended = [](Task<> saving, platform::async::TaskCompletionSource<> listing) -> Task<> {
    try {
      co_await saving;
    } catch (...) {
    }
    listing.TrySetResult();
  };
  auto watching = ended(saved, listed);
  platform::async::FireAndForget(watching);
  return {listed.GetTask(), saved};
}

Task<> RecentProvider::WhenWrittenAsync() {
  // Writes hold the lock and are queued on it in the order of the changes.
  auto locking = asyncLock_.LockAsync();
  auto releaser = co_await locking;
}

Task<> RecentProvider::SayWhenNotSavedAsync(Task<> saved, std::shared_ptr<IToastProvider> toasts, std::string text) {
  try {
    co_await saved;
  } catch (...) {
    platform::async::ReportUnhandledError(std::current_exception());
    if (toasts) toasts->ShowToast(text);
  }
}

Task<> RecentProvider::AddRecentOperationAsync(std::shared_ptr<Operation> operation) {
  return AddRecentOperationAsync(std::move(operation), {});
}

Task<> RecentProvider::AddRecentOperationAsync(std::shared_ptr<Operation> operation, std::function<void()> listed) {
  if (!operation) {
    if (listed) listed();
    co_return;
  }
  std::exception_ptr writeFailure;
  try {
    // The file gets copies of a copy taken now: the writer runs on the pool while the UI may change
    // the caller's object.
    auto copy = std::make_shared<const Operation>(*operation);
    auto changing = ChangeAsync(
        [operation, copy](OperationList& list, std::vector<std::string>&, bool live) {
          // No de-duplication: the same archive twice is two entries.
          list.insert(list.begin(), live ? operation : std::make_shared<Operation>(*copy));
        },
        std::move(listed));
    co_await changing;
  } catch (...) {
    writeFailure = std::current_exception();
  }
  // The list is kept first; the tile only mirrors it, so its failure must not cost the list.
  try {
    const auto& list = *recentsOperation_;
    OperationList newest(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(TileCount, list.size())));
    LiveTilesProvider::Instance().UpdateTiles(newest);
  } catch (const std::exception&) {
  }
  if (writeFailure) std::rethrow_exception(writeFailure);
}

Task<> RecentProvider::ClearRecentsOperationsAsync() {
  auto clearing = ChangeAsync([](OperationList& list, std::vector<std::string>& leaving, bool) {
    for (const auto& operation : list) leaving.push_back(operation->FileToken());
    list.clear();
  });
  co_await clearing;
  // Files remembered for runs that ended without an entry (a page left by a kill) go as well.
  AccessListKeeper::ReleaseUnreferenced();
}

Task<> RecentProvider::UpdateSomeElement(std::shared_ptr<Operation> operation) {
  if (!operation) co_return;
  auto updating = ChangeAsync([token = operation->FileToken(), deleted = operation->IsFileDeleted()](
                                  OperationList& list, std::vector<std::string>&, bool) {
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->FileToken() == token; });
    if (found != list.end()) (*found)->SetIsFileDeleted(deleted);
  });
  co_await updating;
}

Task<> RecentProvider::DeleteElement(std::shared_ptr<Operation> operation) {
  if (!operation) co_return;
  // Only an entry the live list shows is removed, and from the file then the first entry equal to it.
  auto listed = std::make_shared<bool>(false);
  auto deleting = ChangeAsync([operation, listed, copy = std::make_shared<const Operation>(*operation)](
                                  OperationList& list, std::vector<std::string>&, bool live) {
    if (!live && !*listed) return;
    auto found = live ? std::find(list.begin(), list.end(), operation)
                      : std::find_if(list.begin(), list.end(), [&](const auto& entry) { return SameRun(*entry, *copy); });
    if (live) *listed = found != list.end();
    if (found != list.end()) list.erase(found);
  });
  co_await deleting;
}

Task<> RecentProvider::WriteToStorageAsync() {
  // The changes not yet written are laid over the file's content now, on the thread pool, with copies
  // of the entries, so the UI may go on changing its own.
  std::shared_ptr<std::vector<Change>> changes;
  {
    std::lock_guard lock(pendingMutex_);
    changes = std::make_shared<std::vector<Change>>(pending_);
  }
  auto count = changes->size();
  auto writing = platform::async::Run([serializer = storageProvider_->Serializer(), changes] {
    // Another instance holding the lock is waited for a few times; the changes stay pending after that.
    for (int attempt = 1;; ++attempt) {
      try {
        return ChangeStored(*serializer, [&](OperationList& list) {
          std::vector<std::string> leaving;
          for (const auto& change : *changes) change(list, leaving, false);
          Trim(list, leaving);
          return true;
        });
      } catch (const platform::storage::StoreBusyException&) {
        if (attempt >= WriteAttempts) throw;
      }
    }
  });
  auto merged = co_await writing;
  {
    std::lock_guard lock(pendingMutex_);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending_.size())));
    // Changes made to the live list while this write ran go on top, so the live list keeps showing them.
    std::vector<std::string> leaving;
    for (const auto& change : pending_) change(merged, leaving, false);
    Trim(merged, leaving);
  }
  // The live list takes what is on disk now, keeping its own objects for the entries it already shows.
  auto& live = *recentsOperation_;
  std::vector<bool> taken(live.size(), false);
  OperationList result;
  for (auto& entry : merged) {
    std::size_t i = 0;
    while (i < live.size() && (taken[i] || !SameRun(*live[i], *entry))) ++i;
    if (i == live.size()) {
      result.push_back(std::move(entry));
      continue;
    }
    taken[i] = true;
    if (live[i]->IsFileDeleted() != entry->IsFileDeleted()) live[i]->SetIsFileDeleted(entry->IsFileDeleted());
    result.push_back(live[i]);
  }
  live = std::move(result);
}

}  // namespace tarvolin::workflow
