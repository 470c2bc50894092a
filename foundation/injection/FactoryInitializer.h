// A set of bindings made in one go: each module that brings services has its own initializer, run by
// Factory::Initialize during start-up.
#pragma once

namespace tarvolin::foundation {

class Factory;

class FactoryInitializer {
 public:
  virtual ~FactoryInitializer() = default;
  /// Makes this initializer's bindings in `factory`; a null factory is an ArgumentNullException.
  virtual void SetBindings(Factory* factory) = 0;

 protected:
  FactoryInitializer() = default;
};

}  // namespace tarvolin::foundation
