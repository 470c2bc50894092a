// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.

#include "foundation/cache/CacheProvider.h"

#include <algorithm>

#include "foundation/cache/detail/CacheKeys.h"
#include "foundation/files/StorageExtensions.h"
#include "foundation/injection/Factory.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/storage/ApplicationData.h"

namespace tarvolin::foundation::cache {

namespace {

using platform::async::Task;
using namespace std::chrono;

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx): "é" is the
// two bytes C3 A9 and counts as 1.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

/// Nanoseconds from `from` to `to`, without overflow: dates centuries apart (the expiry mark) exceed
/// what a 64-bit count of nanoseconds holds.
__int128 Elapsed(system_clock::time_point from, system_clock::time_point to) {
  // Each side is widened before the subtraction. 1700 to 1970 is about 270 years and fits 64 bits,
  // but 1700 to 2026 is 326 years, past the limit of about 292.
  return static_cast<__int128>(duration_cast<nanoseconds>(to.time_since_epoch()).count()) -
         static_cast<__int128>(duration_cast<nanoseconds>(from.time_since_epoch()).count());
}

}  // namespace

/// What the lifetime map's saver needs, kept alive by a save in progress after the provider is gone.
struct CacheProvider::Shared {
  // Guards every other field of this struct.
  std::mutex cacheLifetimeMapLock;
  // Null until DoInitialize has filled it. Methods that dereference it await the initialization
  // first and so do not test for null.
  std::unique_ptr<LifetimeMap> cacheLifetimeMap;
  platform::async::Clock::Duration cacheDuration = minutes(30);

  // Saves: every Perform asks for the map as it is then; waiters of FlushLifetimesAsync wait for a
  // save that started after they asked.
  std::uint64_t requestedVersion = 0;
  // The highest version whose save has ended; a version is the value requestedVersion had when the
  // map was copied.
  std::uint64_t savedVersion = 0;
  std::vector<std::pair<std::uint64_t, platform::async::TaskCompletionSource<>>> flushWaiters;

  // Releases the waiters whose version is covered. With savedVersion 5 and waiters at 4, 5 and 7,
  // the partition moves 4 and 5 to the tail, where they are taken out, and 7 stays for a later
  // save.
  void SaveEnded(std::uint64_t version) {
    std::vector<platform::async::TaskCompletionSource<>> done;
    {
      std::lock_guard lock(cacheLifetimeMapLock);
      savedVersion = std::max(savedVersion, version);
      auto split = std::partition(flushWaiters.begin(), flushWaiters.end(),
                                  [&](const auto& waiter) { return waiter.first > savedVersion; });
      for (auto it = split; it != flushWaiters.end(); ++it) done.push_back(it->second);
      flushWaiters.erase(split, flushWaiters.end());
    }
    // Completed after the lock is released, so that code continuing from a result can take the
    // lock itself.
    for (auto& waiter : done) waiter.TrySetResult();
  }
};

const std::vector<std::string>& CacheProvider::FileProperties() {
  static const std::vector<std::string> properties{DateAccessedProperty, DateModifiedProperty};
  return properties;
}

platform::DateTime CacheProvider::ExpirationValue() {
  // Far enough back that any duration has passed; the platform's dates do not reach before 1678.
  return platform::DateTime::FromUtc(sys_days{year{1700} / January / 1});
}

// The static is built once, on the first call, so the providers must be bound in the factory
// before then; later bindings do not reach this instance.
CacheProvider& CacheProvider::Instance() {
  static CacheProvider instance(Factory::CommonFactory().GetInstance<storage::IStorageProvider>(),
                                Factory::CommonFactory().GetInstance<files::IFileSystemProvider>(),
                                storage::BufferedStorageProvider::Instance());
  return instance;
}

// The parameters share their names with members and have been moved from by the time the body
// runs, which is why the body reads the providers through this->.
CacheProvider::CacheProvider(std::shared_ptr<storage::IStorageProvider> storageProvider,
                             std::shared_ptr<files::IFileSystemProvider> fileSystemProvider,
                             storage::BufferedStorageProvider& bufferedStorageProvider,
                             std::shared_ptr<platform::async::Clock> clock)
    : storageProvider(std::move(storageProvider)),
      fileSystemProvider(std::move(fileSystemProvider)),
      bufferedStorageProvider(bufferedStorageProvider),
      clock(clock ? std::move(clock) : platform::async::Clock::Default()),
      shared(std::make_shared<Shared>()) {
  localFolderPathLength = CharacterCount(platform::storage::ApplicationData::Current()->LocalFolder()->Path());
  // The saver holds only what outlives the provider: the shared state and the storage provider.
  lifetimesWriter.SetOperation([weakShared = std::weak_ptr<Shared>(shared), storage = this->storageProvider]() -> Task<> {
    auto state = weakShared.lock();
    if (!state) return platform::async::CompletedTask();
    LifetimeMap copy;
    std::uint64_t version = 0;
    {
      std::lock_guard lock(state->cacheLifetimeMapLock);
      // Read under the same lock as the map copy, so the version describes exactly the content
      // being written.
      version = state->requestedVersion;
      // A repeat asked for during a save that already wrote this version has nothing new to write.
      if (version <= state->savedVersion) return platform::async::CompletedTask();
      if (state->cacheLifetimeMap) copy = *state->cacheLifetimeMap;
    }
    auto writing = storage->WriteToFileAsync<LifetimeMap>(CacheLifetimeMapStorageKey, std::move(copy));
    // The callback holds the shared state, keeping it alive until the write has ended even if the
    // provider is destroyed meanwhile.
    writing.State()->OnCompleted([state, version] { state->SaveEnded(version); });
    return writing;
  });
  initializationTask = DoInitialize(this->fileSystemProvider, this->storageProvider, shared);
}

CacheProvider::~CacheProvider() = default;

platform::async::Clock::Duration CacheProvider::CacheDuration() const {
  std::lock_guard lock(shared->cacheLifetimeMapLock);
  return shared->cacheDuration;
}

// IsExpired reads the duration at the time of the check, so a new value also applies to keys
// loaded earlier.
void CacheProvider::SetCacheDuration(platform::async::Clock::Duration value) {
  std::lock_guard lock(shared->cacheLifetimeMapLock);
  shared->cacheDuration = value;
}

platform::DateTime CacheProvider::UtcNow() const { return platform::DateTime::FromUtc(time_point_cast<system_clock::duration>(clock->UtcNow())); }

// Hands out the one task started by the constructor, so awaiting it from many operations does not
// load the map again.
Task<> CacheProvider::InitializeOnStart() { return initializationTask; }

// A static coroutine that takes its arguments by value: they live in its frame, so nothing it uses
// after a suspension depends on the provider.
Task<> CacheProvider::DoInitialize(std::shared_ptr<files::IFileSystemProvider> fileSystem,
                                   std::shared_ptr<storage::IStorageProvider> store,
                                   std::shared_ptr<Shared> state) {
  auto creation = fileSystem->CreateDirectoryAsync(CachedFilesDirectoryName);
  co_await creation.ConfigureAwait(false);
  bool loaded = false;
  {
    std::lock_guard lock(state->cacheLifetimeMapLock);
    loaded = state->cacheLifetimeMap != nullptr;
  }
  if (loaded) co_return;
  auto reading = store->ReadFromFileAsync<LifetimeMap>(CacheLifetimeMapStorageKey);
  auto stored = co_await reading.ConfigureAwait(false);
  std::lock_guard lock(state->cacheLifetimeMapLock);
  // Checked again because the lock is not held while the file is read; a map put in place
  // meanwhile wins over the stored one.
  if (!state->cacheLifetimeMap) state->cacheLifetimeMap = std::make_unique<LifetimeMap>(std::move(stored));
}

// The result is both the file path and the key in the lifetime map, so cache keys that convert to
// the same name share one file and one load time.
std::string CacheProvider::ConvertToFilePath(const std::string& cacheKey) const {
  return std::string("/") + CachedFilesDirectoryName + "/" + detail::ConvertCacheKey(cacheKey, localFolderPathLength);
}

Task<> CacheProvider::FlushLifetimesAsync() {
  platform::async::TaskCompletionSource<> done;
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    // The waiter is registered before Perform, so the save cannot end unnoticed. Raising the
    // version also keeps the saver from skipping: with 4 requested and 4 saved, the waiter gets 5
    // and a new write is due.
    shared->flushWaiters.emplace_back(++shared->requestedVersion, done);
  }
  lifetimesWriter.Perform();
  return done.GetTask();
}

// Completes once the save has been asked for, not once it is written; FlushLifetimesAsync is the
// way to wait for that.
Task<> CacheProvider::MarkAsLoaded(std::string cacheKey) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  const auto path = ConvertToFilePath(cacheKey);
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    (*shared->cacheLifetimeMap)[path] = UtcNow();
    ++shared->requestedVersion;
  }
  // Called outside the lock, because the save operation takes the same lock.
  lifetimesWriter.Perform();
}

Task<> CacheProvider::WriteIntoCacheCore(
    std::string cacheKey, std::function<Task<>(storage::BufferedStorageProvider&, std::string)> write) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  const auto path = ConvertToFilePath(cacheKey);
  auto writing = write(bufferedStorageProvider, path);
  co_await writing.ConfigureAwait(false);
  // Comes last, so a key does not look fresh before its value is stored; an exception from the
  // write leaves the coroutine before this point.
  auto marking = MarkAsLoaded(std::move(cacheKey));
  co_await marking.ConfigureAwait(false);
}

// Compares raw nanosecond counts. With 30 minutes, a key loaded at 12:00 is still fresh at exactly
// 12:30 and expires just after. If the clock has moved back, the elapsed time is negative and the
// key counts as fresh.
Task<bool> CacheProvider::IsExpired(std::string cacheKey) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  const auto path = ConvertToFilePath(cacheKey);
  bool expired = true;  // never loaded
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    auto entry = shared->cacheLifetimeMap->find(path);
    if (entry != shared->cacheLifetimeMap->end())
      expired = Elapsed(entry->second.ToUniversalTime(), UtcNow().ToUniversalTime()) > shared->cacheDuration.count();
  }
  co_return expired;
}

// Tests only that an entry is present, not its age, so ReadFromCache can still return an expired
// value from its file.
Task<std::pair<std::string, bool>> CacheProvider::LocateForRead(std::string cacheKey) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  auto path = ConvertToFilePath(cacheKey);
  bool known = false;
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    known = shared->cacheLifetimeMap->contains(path);
  }
  co_return std::make_pair(std::move(path), known);
}

Task<> CacheProvider::MarkAsExpired(std::string cacheKey) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  const auto path = ConvertToFilePath(cacheKey);
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    auto entry = shared->cacheLifetimeMap->find(path);
    if (entry == shared->cacheLifetimeMap->end()) co_return;
    // The entry is overwritten, not erased: erasing it would make LocateForRead report the key as
    // unknown.
    entry->second = ExpirationValue();
    ++shared->requestedVersion;
  }
  lifetimesWriter.Perform();
}

Task<> CacheProvider::MarkAsExpired(std::regex expiredKeyRegex) {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  std::vector<std::string> keys;
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    // The paths are copied so that the matching, which may be slow, runs without the lock.
    for (const auto& entry : *shared->cacheLifetimeMap) keys.push_back(entry.first);
  }
  std::vector<std::string> matched;
  // A search, not a full match, over the whole path: "news" matches "/Cache/news1", while "^news"
  // matches nothing because paths begin with "/Cache/".
  for (const auto& key : keys)
    if (std::regex_search(key, expiredKeyRegex)) matched.push_back(key);
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    for (const auto& key : matched) {
      // Looked up again, since the entry may have been removed while the lock was free.
      auto entry = shared->cacheLifetimeMap->find(key);
      if (entry != shared->cacheLifetimeMap->end()) entry->second = ExpirationValue();
    }
    ++shared->requestedVersion;
  }
  lifetimesWriter.Perform();
}

Task<> CacheProvider::DeleteOldCacheFiles() {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  // Taken once, so all files are measured against the same moment.
  const auto now = UtcNow().ToUniversalTime();
  auto search = fileSystemProvider->FindFilesAsync(CachedFilePathSearchPattern);
  const auto files = co_await search.ConfigureAwait(false);
  std::vector<std::string> removed;
  std::exception_ptr failure;
  for (const auto& file : files) {
    std::optional<platform::DateTime> accessed;
    try {
      auto reading = files::StorageExtensions::GetPropertiesAsync(file, FileProperties());
      const auto properties = co_await reading.ConfigureAwait(false);
      auto found = properties.find(DateAccessedProperty);
      if (found != properties.end()) accessed = found->second.TryGet<platform::DateTime>();
    } catch (...) {
      accessed.reset();
    }
    if (!accessed) continue;  // dates unknown: the file is left for a later sweep
    // A file accessed exactly 30 days ago is kept; only a longer gap leads to removal.
    if (Elapsed(accessed->ToUniversalTime(), now) <= duration_cast<nanoseconds>(StoringDataPeriod).count()) continue;
    const std::string path = std::string("/") + CachedFilesDirectoryName + "/" + file->Name();
    try {
      auto removal = bufferedStorageProvider.RemoveFromFile(path);
      co_await removal.ConfigureAwait(false);
      // Reached only after the removal succeeded, so a file that could not be deleted keeps its
      // load time.
      removed.push_back(path);
    } catch (...) {
      // Kept for later instead of leaving here, so the map is updated first and the error is then
      // rethrown to whoever awaits the task. Files after the failing one are not visited.
      failure = std::current_exception();
      break;
    }
  }
  // Files already deleted leave the map even when the sweep stopped early.
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    for (const auto& path : removed) shared->cacheLifetimeMap->erase(path);
    ++shared->requestedVersion;
  }
  lifetimesWriter.Perform();
  if (failure) std::rethrow_exception(failure);
}

Task<> CacheProvider::ClearCache() {
  auto initialization = InitializeOnStart();
  co_await initialization.ConfigureAwait(false);
  {
    std::lock_guard lock(shared->cacheLifetimeMapLock);
    // The load times go before the files, so from here on the old keys count as expired even while
    // their files are still being deleted.
    shared->cacheLifetimeMap = std::make_unique<LifetimeMap>();
    ++shared->requestedVersion;
  }
  lifetimesWriter.Perform();
  auto search = fileSystemProvider->FindFilesAsync(CachedFilePathSearchPattern);
  const auto files = co_await search.ConfigureAwait(false);
  std::vector<Task<bool>> removals;
  for (const auto& file : files)
    removals.push_back(bufferedStorageProvider.RemoveFromFile(std::string("/") + CachedFilesDirectoryName + "/" + file->Name()));
  // The removals are all started by the loop and then awaited together, not one after another.
  auto all = platform::async::WhenAll(std::move(removals));
  co_await all.ConfigureAwait(false);
}

void CacheProvider::ClearMemoryCache() {
  // The buffered storage is shared, so only keys that start with "/Cache" are dropped; rfind with
  // position 0 tests just the beginning of the key.
  for (const auto& key : bufferedStorageProvider.MemoryCacheKeys())
    if (key.rfind(MemoryCacheSearchPattern, 0) == 0) bufferedStorageProvider.ClearInMemoryCache(key);
}

}  // namespace tarvolin::foundation::cache
