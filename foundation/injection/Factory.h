// The service locator through which the application finds its services: an interface is bound to the
// class that implements it (Bind), and code asks for the interface (GetInstance) rather than building
// the class. Bindings are made at start-up; a later Bind of the same interface replaces the earlier
// binding, while objects already handed out stay alive for those who hold them. Objects are shared
// (std::shared_ptr). What each module binds is left to its FactoryInitializer.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "foundation/injection/FactoryInitializer.h"
#include "foundation/injection/LifetimeMode.h"
#include "foundation/injection/TypeBinding.h"
#include "foundation/injection/TypeBindingBase.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation {

class Factory {
 public:
  Factory() = default;
  Factory(const Factory&) = delete;
  Factory& operator=(const Factory&) = delete;

  /// The process-wide factory, created on first use and never replaced.
  static Factory& CommonFactory();

  /// Binds TInterface to TClass, replacing any earlier binding of TInterface. Creates no object.
  /// Any thread.
  template <typename TInterface, typename TClass>
  void Bind(LifetimeMode mode) {
    auto binding = std::make_shared<TypeBinding<TInterface, TClass>>();
    binding->SetMode(mode);
    std::lock_guard lock(mutex_);
    typeBindings_[std::type_index(typeid(TInterface))] = std::move(binding);
  }

  /// The object of the binding stored under T; InvalidOperationException when T is not bound.
  /// Any thread; the service's constructor runs on the calling thread and may itself call GetInstance.
  template <typename T>
  std::shared_ptr<T> GetInstance() {
    auto binding = Find(std::type_index(typeid(T)));
    if (!binding) ThrowNotBound(platform::TypeNameOf<T>());
    return std::static_pointer_cast<T>(binding->GetRealInstance());
  }

  /// True when a binding is stored under T. Any thread.
  template <typename T>
  bool IsBindingExist() const {
    return Find(std::type_index(typeid(T))) != nullptr;
  }

  /// Runs `initializer->SetBindings(this)`; a null initializer is an ArgumentNullException.
  void Initialize(FactoryInitializer* initializer);
  void Initialize(FactoryInitializer&& initializer) { Initialize(&initializer); }

 private:
  std::shared_ptr<TypeBindingBase> Find(std::type_index type) const;
  [[noreturn]] static void ThrowNotBound(const std::string& typeName);

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<TypeBindingBase>> typeBindings_;
};

}  // namespace tarvolin::foundation
