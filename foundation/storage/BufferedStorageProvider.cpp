// Every awaited task is held in a named variable first: GCC 12 can destroy temporaries of a co_await
// expression twice.

#include "foundation/storage/BufferedStorageProvider.h"

#include "foundation/injection/Factory.h"
#include "foundation/threading/ConcurrentDictionaryExtensions.h"

namespace tarvolin::foundation::storage {

namespace async = platform::async;

// The static is initialized once even under concurrent first calls, and it is never deleted, so it
// stays usable while other statics are destroyed at exit.
BufferedStorageProvider& BufferedStorageProvider::Instance() {
  static auto* instance =
      new BufferedStorageProvider(Factory::CommonFactory().GetInstance<IStorageProvider>());
  return *instance;
}

BufferedStorageProvider::BufferedStorageProvider(std::shared_ptr<IStorageProvider> storageProvider)
    : storageProvider_(std::move(storageProvider)), memoryCache_(std::make_shared<MemoryCacheMap>()) {
  // The member is tested, since the parameter has already been moved from.
  if (!storageProvider_) throw platform::ArgumentNullException("storageProvider");
}

void BufferedStorageProvider::CheckKey(const std::string& key, const char* name) {
  if (key.empty()) throw platform::ArgumentNullException(name);
}

// The swap lock is held only to copy the map pointer; the lookup then runs under the map's own
// mutex. The copied pointer keeps the map alive if ClearMemoryCache replaces it meanwhile. On a
// miss `value` is left untouched.
bool BufferedStorageProvider::TryGet(const std::string& key, std::any& value) const {
  std::shared_ptr<MemoryCacheMap> cache;
  {
    std::lock_guard lock(memoryCacheSwap_);
    cache = memoryCache_;
  }
  std::lock_guard lock(cache->mutex);
  auto found = cache->values.find(key);
  if (found == cache->values.end()) return false;
  value = found->second;
  return true;
}

// Replaces an existing entry, unlike StoreIfAbsent. A call that took the map pointer before
// ClearMemoryCache stores into the discarded map, so its value is not seen afterwards.
void BufferedStorageProvider::Store(const std::string& key, std::any value) {
  std::shared_ptr<MemoryCacheMap> cache;
  {
    std::lock_guard lock(memoryCacheSwap_);
    cache = memoryCache_;
  }
  std::lock_guard lock(cache->mutex);
  cache->values.insert_or_assign(key, std::move(value));
}

std::any BufferedStorageProvider::StoreIfAbsent(const std::string& key, std::any value) {
  std::shared_ptr<MemoryCacheMap> cache;
  {
    std::lock_guard lock(memoryCacheSwap_);
    cache = memoryCache_;
  }
  std::lock_guard lock(cache->mutex);
  // If the key holds A and B is offered, the map keeps A and A is returned. The result is copied
  // out before the lock is released.
  return cache->values.try_emplace(key, std::move(value)).first->second;
}

async::Task<bool> BufferedStorageProvider::RemoveFromFile(std::string filePath) {
  try {
    // The key is needed here before it is moved into the delete. An empty key throws here, and the
    // catch turns that into a failed task instead of a throw at the call.
    ClearInMemoryCache(filePath);
    return storageProvider_->DeleteFromFileAsync(std::move(filePath));
  } catch (...) {
    return async::Task<bool>::FromException(std::current_exception());
  }
}

void BufferedStorageProvider::ClearInMemoryCache(const std::string& path) {
  CheckKey(path, "path");
  std::shared_ptr<MemoryCacheMap> cache;
  {
    std::lock_guard lock(memoryCacheSwap_);
    cache = memoryCache_;
  }
  std::lock_guard lock(cache->mutex);
  cache->values.erase(path);
}

// Swaps in a fresh map instead of emptying the old one, so calls already working on the old map
// finish undisturbed.
void BufferedStorageProvider::ClearMemoryCache() {
  std::lock_guard lock(memoryCacheSwap_);
  memoryCache_ = std::make_shared<MemoryCacheMap>();
}

std::vector<std::string> BufferedStorageProvider::MemoryCacheKeys() const {
  std::shared_ptr<MemoryCacheMap> cache;
  {
    std::lock_guard lock(memoryCacheSwap_);
    cache = memoryCache_;
  }
  std::lock_guard lock(cache->mutex);
  std::vector<std::string> keys;
  for (const auto& entry : cache->values) keys.push_back(entry.first);
  return keys;
}

std::shared_ptr<AsyncLock> BufferedStorageProvider::GetInitializeLock(const std::string& dataKey) {
  return ConcurrentDictionaryExtensions::GetOrAdd(readOrCreateOperationLocks_, dataKey);
}

async::Task<std::any> BufferedStorageProvider::ReadOrCreateCore(
    std::string filePath, std::function<async::Task<std::any>()> read,
    std::function<bool(const std::any&)> isDefault, std::function<std::any()> generate,
    std::function<async::Task<>(const std::any&)> write) {
  std::any cached;
  if (TryGet(filePath, cached)) co_return cached;
  auto locking = GetInitializeLock(filePath)->LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  // A caller that waited for the lock looks again: if the one before it generated the value, it is
  // now cached and must not be built twice.
  if (TryGet(filePath, cached)) co_return cached;
  auto reading = read();
  auto result = co_await reading.ConfigureAwait(false);
  if (isDefault(result)) {
    result = generate();
    // ReadOrCreate's `write` puts the value in memory before the file work starts, so the next
    // caller in line finds it at its second look.
    auto writing = write(result);
    co_await writing.ConfigureAwait(false);
  }
  co_return result;
}

}  // namespace tarvolin::foundation::storage
