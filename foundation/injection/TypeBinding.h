// One binding of a requested interface to the class that implements it. A Singleton binding creates its
// object on the first request and hands the same object out afterwards; a PerRequest binding creates a
// new object on every request. A constructor that throws leaves a Singleton binding empty, so the next
// request tries again. The binding never passes constructor arguments: the class takes what it needs
// from the factory itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "foundation/injection/TypeBindingBase.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation {

template <typename TInterface, typename TClass>
class TypeBinding final : public TypeBindingBase {
  static_assert(std::is_convertible_v<TClass*, TInterface*>, "the class must implement the interface");
  static_assert(std::is_default_constructible_v<TClass>, "the class needs a constructor without arguments");

 public:
  TypeBinding() = default;

  /// Any thread; concurrent first requests of a Singleton construct the object once.
  std::shared_ptr<void> GetRealInstance() override {
    if (Mode() == LifetimeMode::PerRequest) return std::shared_ptr<TInterface>(std::make_shared<TClass>());
    if (created_.load(std::memory_order_acquire)) return singletonInstance_;
    std::lock_guard lock(singletonSyncObject_);
    if (!created_.load(std::memory_order_relaxed)) {
      // The lock is recursive so that a constructor asking for its own interface is reported instead
      // of deadlocking.
      if (constructing_)
        throw platform::InvalidOperationException("Type " + platform::TypeNameOf<TInterface>() +
                                                  " was requested again while its object was being created.");
      constructing_ = true;
      try {
        singletonInstance_ = std::make_shared<TClass>();
      } catch (...) {
        constructing_ = false;
        throw;
      }
      constructing_ = false;
      created_.store(true, std::memory_order_release);
    }
    return singletonInstance_;
  }

 private:
  std::shared_ptr<TInterface> singletonInstance_;
  std::recursive_mutex singletonSyncObject_;
  std::atomic<bool> created_{false};
  bool constructing_ = false;
};

}  // namespace tarvolin::foundation
