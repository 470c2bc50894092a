// Get-or-create of a value in a shared map under one process-wide lock, so two callers never create
// two values for one key (per-key locks, say). Works on any map with find() and insert_or_assign().
// A mapped std::shared_ptr<U> is created with std::make_shared<U>(); any other type is value-initialised.
//
// Only GetOrAdd calls are serialised: other code that touches the same map must guard its own access.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

namespace tarvolin::foundation {

class ConcurrentDictionaryExtensions {
 public:
  /// The value stored under `key`, or a new one stored under it (stored, not added: it replaces any
  /// entry another writer put there meanwhile). Callable from any thread.
  template <typename Map>
  static typename Map::mapped_type GetOrAdd(Map& dictionary, const typename Map::key_type& key) {
    std::lock_guard lock(DictionaryLock());
    auto found = dictionary.find(key);
    if (found != dictionary.end()) return found->second;
    auto value = NewValue<typename Map::mapped_type>();
    dictionary.insert_or_assign(key, value);
    return value;
  }

 private:
  template <typename T>
  struct IsSharedPtr : std::false_type {};
  template <typename U>
  struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

  template <typename T>
  static T NewValue() {
    if constexpr (IsSharedPtr<T>::value)
      return std::make_shared<typename T::element_type>();
    else
      return T{};
  }

  static std::mutex& DictionaryLock();
};

}  // namespace tarvolin::foundation
