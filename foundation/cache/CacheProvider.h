// CacheProvider: keeps what the online services fetched, one file per cache key in the local folder
// "Cache", and when each key was last loaded. Callers ask IsExpired before fetching again, store a
// fresh answer with WriteIntoCache, and use ReadFromCache when they cannot fetch (an expired value is
// still returned). Values go through the buffered storage, so a value read or written once is also
// held in memory. The load times live in one map saved, coalesced, as "CacheLifetimeMap".
//
// Time comes from the Clock. A key without a recorded load time counts as expired. ClearCache and the
// sweep of old files (DeleteOldCacheFiles) remove the same "/Cache/{name}" keys; the sweep passes over
// a file whose dates cannot be read, and files it has deleted always leave the lifetime map.
//
// Every operation may be called from any thread. The map is guarded by one lock held only for work in
// memory; the map is saved from a copy.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/files/IFileSystemProvider.h"
#include "foundation/storage/BufferedStorageProvider.h"
#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/QueuedLock.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/DateTime.h"

namespace tarvolin::foundation::cache {

class CacheProvider {
 public:
  static constexpr const char* DateAccessedProperty = "System.DateAccessed";
  static constexpr const char* DateModifiedProperty = "System.DateModified";
  static constexpr const char* CachedFilesDirectoryName = "Cache";
  static constexpr const char* CachedFilePathPattern = "/Cache/{0}";
  static constexpr const char* MemoryCacheSearchPattern = "/Cache";
  static constexpr const char* CachedFilePathSearchPattern = "/Cache/*";
  static constexpr std::size_t MaxFullPathLength = 260;
  static constexpr const char* CacheLifetimeMapStorageKey = "CacheLifetimeMap";
  /// A file not accessed for longer is removed by the sweep.
  static constexpr std::chrono::hours StoringDataPeriod{24 * 30};

  using LifetimeMap = std::map<std::string, platform::DateTime>;

  static const std::vector<std::string>& FileProperties();
  /// The load time written to force expiry (a date far in the past).
  static platform::DateTime ExpirationValue();

  /// The process's cache, created on first use over the providers bound in the factory and the
  /// process's buffered storage.
  static CacheProvider& Instance();

  CacheProvider(std::shared_ptr<storage::IStorageProvider> storageProvider,
                std::shared_ptr<files::IFileSystemProvider> fileSystemProvider,
                storage::BufferedStorageProvider& bufferedStorageProvider,
                std::shared_ptr<platform::async::Clock> clock = nullptr);
  ~CacheProvider();
  CacheProvider(const CacheProvider&) = delete;
  CacheProvider& operator=(const CacheProvider&) = delete;

  /// How long a loaded value stays fresh; 30 minutes unless set.
  platform::async::Clock::Duration CacheDuration() const;
  void SetCacheDuration(platform::async::Clock::Duration value);

  /// True when the key was never loaded, was marked expired, or was loaded longer ago than
  /// CacheDuration (strictly).
  platform::async::Task<bool> IsExpired(std::string cacheKey);

  /// Stores `value` under the key (memory and file), then records the load time. A failed write
  /// records nothing.
  template <typename T>
  platform::async::Task<> WriteIntoCache(std::string cacheKey, T value) {
    return WriteIntoCacheCore(std::move(cacheKey), [value = std::move(value)](storage::BufferedStorageProvider& buffer,
                                                                              std::string path) {
      return buffer.WriteToFile<T>(std::move(path), value);
    });
  }

  /// The key's value: from memory, else from its file when the key has a load time, else the default
  /// (an empty collection for a collection pointer).
  template <typename T>
  platform::async::Task<T> ReadFromCache(std::string cacheKey) {
    platform::async::TaskCompletionSource<T> source;
    auto located = LocateForRead(std::move(cacheKey));
    auto state = located.State();
    storage::BufferedStorageProvider* buffer = &bufferedStorageProvider;
    state->OnCompleted([state, source, buffer] {
      if (state->Status() != platform::async::TaskStatus::RanToCompletion) {
        if (state->Status() == platform::async::TaskStatus::Canceled) source.TrySetCanceled();
        else source.TrySetException(state->Exception());
        return;
      }
      try {
        auto [path, known] = state->Result();
        platform::async::detail::Propagate(buffer->ReadFromFile<T>(std::move(path), known), source);
      } catch (...) {
        source.TrySetException(std::current_exception());
      }
    });
    return source.GetTask();
  }

  /// Marks the key's value expired when the key has a load time; otherwise nothing.
  platform::async::Task<> MarkAsExpired(std::string cacheKey);
  /// Marks expired every key whose file path ("/Cache/{name}") the expression matches. Runs in the
  /// background; the task tells when it is done and is not needed otherwise.
  platform::async::Task<> MarkAsExpired(std::regex expiredKeyRegex);
  /// Removes the files not accessed for StoringDataPeriod and their load times. Runs in the
  /// background; the task tells when it is done.
  platform::async::Task<> DeleteOldCacheFiles();
  /// Removes every cached file and load time. Runs in the background; the task tells when it is done.
  platform::async::Task<> ClearCache();
  /// Drops the cached values from memory; files and load times stay.
  void ClearMemoryCache();

  /// The file path of a key ("/Cache/{name}"); ArgumentException "cacheKey" when the key leaves no name.
  std::string ConvertToFilePath(const std::string& cacheKey) const;
  /// Completes when the lifetime map has been saved as it is now (for an orderly exit and tests).
  platform::async::Task<> FlushLifetimesAsync();

 private:
  struct Shared;

  platform::async::Task<> InitializeOnStart();
  /// The first load, started by the constructor. It holds what it uses, not the provider, so a
  /// provider released while it runs is not written into.
  static platform::async::Task<> DoInitialize(std::shared_ptr<files::IFileSystemProvider> fileSystem,
                                              std::shared_ptr<storage::IStorageProvider> store,
                                              std::shared_ptr<Shared> state);
  platform::async::Task<> MarkAsLoaded(std::string cacheKey);
  platform::async::Task<> WriteIntoCacheCore(
      std::string cacheKey, std::function<platform::async::Task<>(storage::BufferedStorageProvider&, std::string)> write);
  platform::async::Task<std::pair<std::string, bool>> LocateForRead(std::string cacheKey);
  platform::DateTime UtcNow() const;

  std::shared_ptr<storage::IStorageProvider> storageProvider;
  std::shared_ptr<files::IFileSystemProvider> fileSystemProvider;
  storage::BufferedStorageProvider& bufferedStorageProvider;
  std::shared_ptr<platform::async::Clock> clock;
  std::shared_ptr<Shared> shared;
  QueuedLock lifetimesWriter;
  platform::async::Task<> initializationTask;
  std::size_t localFolderPathLength = 0;
};

}  // namespace tarvolin::foundation::cache
