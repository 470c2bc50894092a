/*
 * Lookup hands out a shared copy of the binding, and its lock is released before GetInstance
 * builds any object.
 */
#include "foundation/injection/Factory.h"

namespace tarvolin::foundation {

Factory& Factory::CommonFactory() {
  static Factory factory;
  return factory;
}

void Factory::Initialize(FactoryInitializer* initializer) {
  if (initializer == nullptr) throw platform::ArgumentNullException("initializer");
  initializer->SetBindings(this);
}

std::shared_ptr<TypeBindingBase> Factory::Find(std::type_index type) const {
  // The mutex is not recursive: were it still held during construction, a service constructor that
  // calls GetInstance would deadlock.
  std::lock_guard lock(mutex_);
  auto found = typeBindings_.find(type);
  return found == typeBindings_.end() ? nullptr : found->second;
}

void Factory::ThrowNotBound(const std::string& typeName) {
  throw platform::InvalidOperationException("Type " + typeName +
                                            " was not bound to any real type. Call Bind method for this type.");
}

}  // namespace tarvolin::foundation
