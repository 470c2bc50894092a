/*
 * Keeps the named accessors of all classes in one process-wide table, keyed by exact type.
 * Registration takes the mutex exclusively and lookups share it. A lookup returns a copy of the
 * accessor, so the templates in the header call it after the lock is gone, and an accessor may
 * itself register or look up members.
 */
#include "foundation/extensions/ReflectionExtension.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/core/TypeName.h"

namespace tarvolin::foundation {

namespace {

// Separate maps let a property and a method of one class share a name.
struct ClassTable {
  std::map<std::string, ReflectionExtension::Getter> properties;
  std::map<std::string, ReflectionExtension::Method> methods;
};

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::type_index, ClassTable> classes;
};

Registry& TheRegistry() {
  // Built on first use, so registrations made during static initialization find it ready.
  static Registry registry;
  return registry;
}

[[noreturn]] void ThrowMissing(const char* kind, std::type_index type, const std::string& name,
                               const char* parameter) {
  throw platform::ArgumentException(
      std::string(kind) + " " + name + " is not declared by " + platform::TypeNameOf(type) + ".", parameter);
}

}  // namespace

void ReflectionExtension::AddProperty(const std::type_info& type, const std::string& name, Getter getter) {
  auto& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  // Creates the class's table at its first registration; registering the same name again replaces
  // the earlier getter.
  registry.classes[std::type_index(type)].properties[name] = std::move(getter);
}

void ReflectionExtension::AddMethod(const std::type_info& type, const std::string& name, Method method) {
  auto& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  registry.classes[std::type_index(type)].methods[name] = std::move(method);
}

ReflectionExtension::Getter ReflectionExtension::GetReflectionProperty(std::type_index type,
                                                                       const std::string& propertyName) {
  auto& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto table = registry.classes.find(type);
  if (table != registry.classes.end()) {
    auto found = table->second.properties.find(propertyName);
    if (found != table->second.properties.end()) return found->second;
  }
  // Reached for an unregistered class as well as for an unknown name. ThrowMissing never returns,
  // so no return value is needed here.
  ThrowMissing("Property", type, propertyName, "propertyName");
}

ReflectionExtension::Method ReflectionExtension::TryGetMethodInfo(std::type_index type,
                                                                   const std::string& methodName) {
  auto& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto table = registry.classes.find(type);
  if (table != registry.classes.end()) {
    auto found = table->second.methods.find(methodName);
    if (found != table->second.methods.end()) return found->second;
  }
  // An empty function stands for a missing class or name, which lets FindMethod report absence
  // without an exception.
  return {};
}

ReflectionExtension::Method ReflectionExtension::GetMethodInfo(std::type_index type, const std::string& methodName) {
  // The shared lock is already released when this returns, so the error message is built outside
  // it.
  auto method = TryGetMethodInfo(type, methodName);
  if (!method) ThrowMissing("Method", type, methodName, "methodName");
  return method;
}

}  // namespace tarvolin::foundation
