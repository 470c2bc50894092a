// The untyped face of one factory binding: its lifetime mode and the object it hands out. Only Factory
// uses it; the typed work is done by TypeBinding.
#pragma once

#include <memory>

#include "foundation/injection/LifetimeMode.h"

namespace tarvolin::foundation {

class Factory;

class TypeBindingBase {
 public:
  virtual ~TypeBindingBase() = default;
  TypeBindingBase(const TypeBindingBase&) = delete;
  TypeBindingBase& operator=(const TypeBindingBase&) = delete;

  LifetimeMode Mode() const noexcept { return mode_; }

  /// The bound object, type-erased; it points to the requested interface type of the binding.
  /// Safe to call from any thread.
  virtual std::shared_ptr<void> GetRealInstance() = 0;

 protected:
  TypeBindingBase() = default;

 private:
  friend class Factory;
  void SetMode(LifetimeMode mode) noexcept { mode_ = mode; }

  LifetimeMode mode_ = LifetimeMode::Singleton;
};

}  // namespace tarvolin::foundation
