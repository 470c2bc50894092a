// BufferedStorageProvider: a process-wide memory cache in front of the storage provider's files. A
// value read from or written to a key stays in memory, so later reads of the key touch no disk and
// give the same value; writes go to memory at once and to the file through the storage provider.
// ReadOrCreate builds a key's value once even when several callers ask at the same time.
//
// The cache holds the value itself: for a std::shared_ptr every reader gets the same object, so a
// change to a cached collection is seen by later readers (and reaches the file only with WriteToFile);
// other types are copied out. Keys are file paths, compared exactly. All members may be called from
// any thread; the Async-style members complete on the thread that finished the file work.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/storage/IStorageProvider.h"
#include "foundation/storage/TaskContinuations.h"
#include "foundation/threading/AsyncLock.h"

namespace tarvolin::foundation::storage {

namespace detail {
/// A std::shared_ptr to a collection (a list or a dictionary): such a value is created empty when a
/// key has none, and copied before it is handed to the file write.
template <typename T>
struct CollectionPointer : std::false_type {};
template <typename U>
requires(!std::is_same_v<U, std::string> && std::is_default_constructible_v<U> &&
         std::is_copy_constructible_v<U> && requires(const U& u) {
           u.begin();
           u.end();
           u.size();
         }) struct CollectionPointer<std::shared_ptr<U>> : std::true_type {
  using Collection = U;
};
}  // namespace detail

class BufferedStorageProvider {
 public:
  /// The process's instance, created on first use over the storage provider bound in the factory.
  static BufferedStorageProvider& Instance();

  explicit BufferedStorageProvider(std::shared_ptr<IStorageProvider> storageProvider);

  /// The value of `filePath`: from memory, else from the file (then kept in memory). A key without a
  /// value gives a new empty collection for a collection pointer (kept in memory, not written) and the
  /// default otherwise. With `needCheckFileStorage` false the file is not read.
  template <typename T>
  platform::async::Task<T> ReadFromFile(std::string filePath, bool needCheckFileStorage = true) {
    return Read<T>(std::move(filePath), needCheckFileStorage, true);
  }

  /// Keeps `value` in memory at once and writes it to the file; a collection is copied first, so later
  /// changes to it do not reach this write.
  template <typename T>
  platform::async::Task<> WriteToFile(std::string filePath, T value) {
    try {
      CheckKey(filePath, "filePath");
      Store(filePath, std::any(value));
      return storageProvider_->WriteToFileAsync<T>(std::move(filePath), CreateFileWritedValue(value));
    } catch (...) {
      return platform::async::Task<>::FromException(std::current_exception());
    }
  }

  /// Drops the key from memory and deletes its file; true when a file was deleted.
  platform::async::Task<bool> RemoveFromFile(std::string filePath);

  /// The value of `filePath`, or, when there is none in memory or in the file, `generationFunction()`
  /// written to the file. Callers of one key take turns, so the function runs once while its value
  /// stays cached. A failure of the function or the write reaches the caller.
  template <typename T>
  platform::async::Task<T> ReadOrCreate(std::string filePath, std::function<T()> generationFunction) {
    try {
      CheckKey(filePath, "filePath");
      // A key with no stored value reads as an empty any, whatever T is: the generator runs for it.
      auto read = [this, filePath] {
        return detail::Then(ReadStored<std::optional<T>>(filePath), [this, filePath](std::optional<T> value) {
          return value ? StoreIfAbsent(filePath, std::any(std::move(*value))) : std::any();
        });
      };
      auto isDefault = [](const std::any& value) { return !value.has_value(); };
      auto generate = [generationFunction] { return std::any(generationFunction()); };
      auto write = [this, filePath](const std::any& value) {
        return WriteToFile<T>(filePath, std::any_cast<T>(value));
      };
      return detail::Then(ReadOrCreateCore(filePath, read, isDefault, generate, write),
                          [](std::any value) { return Cast<T>(value); });
    } catch (...) {
      return platform::async::Task<T>::FromException(std::current_exception());
    }
  }

  /// Drops one key from memory; the file is not touched.
  void ClearInMemoryCache(const std::string& path);
  /// Drops every key from memory; files are not touched.
  void ClearMemoryCache();
  /// The keys held in memory now.
  std::vector<std::string> MemoryCacheKeys() const;

 private:
  struct MemoryCacheMap {
    std::mutex mutex;
    std::map<std::string, std::any> values;
  };

  template <typename T>
  platform::async::Task<T> Read(std::string filePath, bool needCheckFileStorage,
                                bool needCreateDefaultValue) {
    try {
      CheckKey(filePath, "filePath");
      std::any cached;
      if (TryGet(filePath, cached)) return platform::async::Task<T>::FromResult(Cast<T>(cached));
      if (!needCheckFileStorage)
        return platform::async::Task<T>::FromResult(Settle<T>(filePath, std::nullopt, needCreateDefaultValue));
      return detail::Then(ReadStored<std::optional<T>>(filePath),
                          [this, filePath, needCreateDefaultValue](std::optional<T> value) {
                            return Settle<T>(filePath, std::move(value), needCreateDefaultValue);
                          });
    } catch (...) {
      return platform::async::Task<T>::FromException(std::current_exception());
    }
  }

  /// The value stored in the file of `filePath`, or nothing when there is no file, it can't be read, or
  /// it holds T's "nothing to keep" value. Never fails.
  template <typename O>
  requires serialization::IsOptional<O>::value platform::async::Task<O> ReadStored(std::string filePath) {
    using T = typename O::value_type;
    auto found = std::make_shared<O>();
    auto serializer = storageProvider_->Serializer();
    auto reading = storageProvider_->ReadFileAsync(std::move(filePath), [found, serializer](platform::io::Stream& stream) {
      if (!serializer) throw platform::ArgumentNullException("serializer");
      T value = serializer->template Deserialize<T>(stream);
      if (!detail::IsDefaultValue(value)) *found = std::move(value);
    });
    platform::async::TaskCompletionSource<O> source;
    reading.State()->OnCompleted([found, source] { source.TrySetResult(std::move(*found)); });
    return source.GetTask();
  }

  /// What a read found becomes the cached value, unless a write or another read put one there first
  /// (that one wins: a read that started before a write must not bring the older content back). A key
  /// with nothing stored is not cached, except the empty collection created for a collection pointer.
  template <typename T>
  T Settle(const std::string& filePath, std::optional<T> value, bool needCreateDefaultValue) {
    if (value) return Cast<T>(StoreIfAbsent(filePath, std::any(std::move(*value))));
    if constexpr (detail::CollectionPointer<T>::value) {
      if (needCreateDefaultValue) {
        T created = std::make_shared<typename detail::CollectionPointer<T>::Collection>();
        return Cast<T>(StoreIfAbsent(filePath, std::any(std::move(created))));
      }
    }
    (void)needCreateDefaultValue;
    return T{};
  }

  /// The value handed to the file write: a shallow copy of a collection (an empty one for null).
  template <typename T>
  static T CreateFileWritedValue(const T& value) {
    if constexpr (detail::CollectionPointer<T>::value) {
      using Collection = typename detail::CollectionPointer<T>::Collection;
      return value ? std::make_shared<Collection>(*value) : std::make_shared<Collection>();
    } else {
      return value;
    }
  }

  template <typename T>
  static T Cast(const std::any& value) {
    if (const T* held = std::any_cast<T>(&value)) return *held;
    throw platform::InvalidCastException("The cached value is not of the requested type.");
  }

  static void CheckKey(const std::string& key, const char* name);
  bool TryGet(const std::string& key, std::any& value) const;
  void Store(const std::string& key, std::any value);
  /// Adds `value` unless the key has an entry; returns the entry the key has afterwards.
  std::any StoreIfAbsent(const std::string& key, std::any value);
  std::shared_ptr<AsyncLock> GetInitializeLock(const std::string& dataKey);
  platform::async::Task<std::any> ReadOrCreateCore(
      std::string filePath, std::function<platform::async::Task<std::any>()> read,
      std::function<bool(const std::any&)> isDefault, std::function<std::any()> generate,
      std::function<platform::async::Task<>(const std::any&)> write);

  const std::shared_ptr<IStorageProvider> storageProvider_;
  std::map<std::string, std::shared_ptr<AsyncLock>> readOrCreateOperationLocks_;
  mutable std::mutex memoryCacheSwap_;
  std::shared_ptr<MemoryCacheMap> memoryCache_;
};

}  // namespace tarvolin::foundation::storage
