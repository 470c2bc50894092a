/*
 * Keeps one table, keyed by held type and property name, that Add fills and Find reads under the
 * same mutex.
 */
#include "platform/ui/PropertyAccessors.h"

#include <map>
#include <mutex>

namespace tarvolin::platform::ui {

namespace {
struct Table {
  std::mutex mutex;
  std::map<std::pair<std::type_index, std::string>, PropertyAccessors::Accessor> accessors;
};
Table& TheTable() {
  static Table table;
  return table;
}
}  // namespace

void PropertyAccessors::Add(std::type_index type, const std::string& name, Getter get, Setter set,
                            NotifierOf notifier) {
  auto& table = TheTable();
  std::lock_guard lock(table.mutex);
  // Registering the same type and name again replaces the earlier accessor.
  table.accessors[{type, name}] = Accessor{std::move(get), std::move(set), std::move(notifier)};
}

std::optional<PropertyAccessors::Accessor> PropertyAccessors::Find(const std::any& object, const std::string& name) {
  if (!object.has_value()) return std::nullopt;
  auto& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto found = table.accessors.find({std::type_index(object.type()), name});
  if (found == table.accessors.end()) return std::nullopt;
  // The copy is taken under the lock, so the caller runs the getter or setter with the mutex free
  // and a later Add cannot change what it holds.
  return found->second;
}

}  // namespace tarvolin::platform::ui
