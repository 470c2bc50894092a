#include "foundation/serialization/TypeRegistry.h"

namespace tarvolin::foundation::serialization {

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::Add(const TypeDescriptor& descriptor) {
  auto& self = Instance();
  std::lock_guard lock(self.mutex_);
  self.byType_.emplace(descriptor.Type, &descriptor);
  // The first type to claim a name keeps it, so a later clash cannot redirect stored data.
  self.byName_.emplace(descriptor.FullName(), &descriptor);
}

const TypeDescriptor* TypeRegistry::Find(std::type_index type) {
  auto& self = Instance();
  std::lock_guard lock(self.mutex_);
  auto it = self.byType_.find(type);
  return it == self.byType_.end() ? nullptr : it->second;
}

const TypeDescriptor* TypeRegistry::FindByName(const std::string& fullName) {
  auto& self = Instance();
  std::lock_guard lock(self.mutex_);
  auto it = self.byName_.find(fullName);
  return it == self.byName_.end() ? nullptr : it->second;
}

}  // namespace tarvolin::foundation::serialization
