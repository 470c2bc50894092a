// The view models' own small container: a class is registered once and the container hands out its
// single instance, created with the class's constructor without arguments on first request and kept
// for the rest of the process. Default() is the process-wide container.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::workflow {

class SimpleIoc {
 public:
  static SimpleIoc& Default() {
    static SimpleIoc container;
    return container;
  }

  /// Registers T; registering it again changes nothing. Creates nothing. Any thread.
  template <typename T>
  void Register() {
    std::lock_guard lock(mutex_);
    entries_.try_emplace(typeid(T));
  }

  template <typename T>
  bool IsRegistered() const {
    std::lock_guard lock(mutex_);
    return entries_.count(typeid(T)) != 0;
  }

  /// The single instance of T, created on the calling thread on first request. An unregistered T is an
  /// InvalidOperationException.
  template <typename T>
  std::shared_ptr<T> GetInstance() {
    std::unique_lock lock(mutex_);
    auto found = entries_.find(typeid(T));
    if (found == entries_.end())
      throw platform::InvalidOperationException("The type " + platform::TypeNameOf<T>() + " is not registered.");
    if (found->second) return std::static_pointer_cast<T>(found->second);
    // Built outside the lock: a constructor may itself ask the container for another instance.
    lock.unlock();
    auto created = std::make_shared<T>();
    lock.lock();
    auto& slot = entries_[typeid(T)];
    if (!slot) slot = created;
    return std::static_pointer_cast<T>(slot);
  }

  /// Forgets every instance and registration (tests start from a fresh container).
  void Reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace tarvolin::workflow
