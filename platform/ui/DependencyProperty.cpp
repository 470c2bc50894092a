/*
 * Holds the process-wide registry of properties and of the equality and hash functions known for
 * each value type, all guarded by one mutex. Registration adds to it, and the loosely typed
 * comparison and hashing consult it only after trying a few built-in types directly. Coerce and
 * AreEqual work from the traits stored in the property itself: a value is first coerced to the
 * property's type, and the results are then compared to decide whether a set was a change.
 */
#include "platform/ui/DependencyProperty.h"

#include <mutex>
#include <unordered_map>

#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui {

namespace {
struct Registry {
  std::mutex mutex;
  // Held by pointer so that a property keeps its address when the vector grows; objects use that
  // address as their key.
  std::vector<std::unique_ptr<DependencyProperty>> properties;
  std::unordered_map<std::type_index, std::function<bool(const std::any&, const std::any&)>> equality;
  std::unordered_map<std::type_index, std::size_t (*)(const std::any&)> hashes;
};
Registry& TheRegistry() {
  // Built on first use, so a property registered during static initialization finds the registry
  // ready.
  static Registry registry;
  return registry;
}
}  // namespace

namespace detail {

void RegisterValueType(std::type_index type, std::function<bool(const std::any&, const std::any&)> equals,
                       std::size_t (*hash)(const std::any&)) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The first registration of a type wins. A missing hash is not recorded, so a later call can
  // still supply one.
  registry.equality.try_emplace(type, std::move(equals));
  if (hash) registry.hashes.try_emplace(type, hash);
}

namespace {
// Entries are never removed and map nodes never move, so a thread may keep what it found last: a
// list of a hundred thousand items of one type then asks the registry (and takes its lock) once.
// Each kind of entry (equality, hash) keeps its own.
template <typename Value>
const Value* FindRegistered(const std::unordered_map<std::type_index, Value>& entries, const std::type_info& type) {
  thread_local const std::type_info* lastType = nullptr;
  thread_local const Value* last = nullptr;
  if (lastType == &type) return last;
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = entries.find(type);
  // A miss is not remembered, so a type registered later is found on the next call.
  if (found == entries.end()) return nullptr;
  lastType = &type;
  last = &found->second;
  return last;
}
}  // namespace

bool AnyEquals(const std::any& a, const std::any& b) {
  if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
  // No conversion takes place here: int 1 and double 1.0 are different values.
  if (a.type() != b.type()) return false;
  if (a.type() == typeid(std::shared_ptr<DependencyObject>))
    return std::any_cast<std::shared_ptr<DependencyObject>>(a) == std::any_cast<std::shared_ptr<DependencyObject>>(b);
  if (a.type() == typeid(std::string)) return std::any_cast<std::string>(a) == std::any_cast<std::string>(b);
  if (a.type() == typeid(bool)) return std::any_cast<bool>(a) == std::any_cast<bool>(b);
  if (a.type() == typeid(int)) return std::any_cast<int>(a) == std::any_cast<int>(b);
  if (a.type() == typeid(double)) return std::any_cast<double>(a) == std::any_cast<double>(b);
  if (a.type() == typeid(UnsetValueType)) return true;
  // A type nobody registered cannot be compared: treat every set as a change. Property types, bindable
  // model types and values set through DependencyObject::Set register themselves.
  auto equals = FindRegistered(TheRegistry().equality, a.type());
  return equals ? (*equals)(a, b) : false;
}

std::size_t AnyHash(const std::any& a) {
  if (!a.has_value()) return 0;
  std::size_t typeHash = a.type().hash_code();
  if (auto p = std::any_cast<std::shared_ptr<DependencyObject>>(&a)) return typeHash ^ std::hash<std::shared_ptr<DependencyObject>>{}(*p);
  if (auto p = std::any_cast<std::string>(&a)) return typeHash ^ std::hash<std::string>{}(*p);
  if (auto p = std::any_cast<bool>(&a)) return typeHash ^ std::hash<bool>{}(*p);
  if (auto p = std::any_cast<int>(&a)) return typeHash ^ std::hash<int>{}(*p);
  if (auto p = std::any_cast<double>(&a)) return typeHash ^ std::hash<double>{}(*p);
  auto hash = FindRegistered(TheRegistry().hashes, a.type());
  // Without a registered hash, all values of the type share one hash, which still agrees with
  // AnyEquals but makes lookups slower.
  return hash ? typeHash ^ (*hash)(a) : typeHash;
}

std::shared_ptr<DependencyObject> AsDependencyObject(const std::any& value) {
  // The cast matches the exact stored type, so a pointer held as a derived type gives null;
  // DependencyObject::Set stores the base pointer.
  if (auto p = std::any_cast<std::shared_ptr<DependencyObject>>(&value)) return *p;
  return nullptr;
}

}  // namespace detail

const DependencyProperty* DependencyProperty::Add(std::string name, std::type_index owner,
                                                  std::function<bool(const DependencyObject&)> ownerTest,
                                                  ValueTraits traits, std::any defaultValue,
                                                  PropertyChangedCallback changed, bool attached,
                                                  bool inherits, PropertyEffects effects) {
  std::unique_ptr<DependencyProperty> property(new DependencyProperty());
  property->name_ = std::move(name);
  property->owner_ = owner;
  property->ownerTest_ = std::move(ownerTest);
  property->traits_ = std::move(traits);
  property->default_ = std::move(defaultValue);
  property->changed_ = std::move(changed);
  property->attached_ = attached;
  property->inherits_ = inherits;
  property->effects_ = effects;
  auto& registry = TheRegistry();
  // The lock is taken once the property is complete, so no other thread can find a half-filled one
  // in the registry.
  std::lock_guard lock(registry.mutex);
  registry.properties.push_back(std::move(property));
  return registry.properties.back().get();
}

const DependencyProperty* DependencyProperty::Find(const DependencyObject& target, const std::string& name) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const DependencyProperty* attachedMatch = nullptr;
  for (const auto& property : registry.properties) {
    if (property->name_ != name) continue;
    // A non-attached property that fits the target wins at once, while an attached match waits for
    // the scan to end. If an attached "Row" was registered first and the target's own "Row" later,
    // the own one is returned.
    if (!property->attached_ && property->ownerTest_(target)) return property.get();
    if (property->attached_ && !attachedMatch) attachedMatch = property.get();
  }
  return attachedMatch;
}

std::vector<const DependencyProperty*> DependencyProperty::InheritedProperties() {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<const DependencyProperty*> result;
  for (const auto& property : registry.properties)
    if (property->inherits_) result.push_back(property.get());
  // The caller loops over a copy with the lock released. RefreshInheritedValues runs callbacks in
  // such a loop, and one that registered a property would otherwise block on the mutex.
  return result;
}

const std::any& DependencyProperty::UnsetValue() {
  static const std::any unset = UnsetValueType{};
  return unset;
}

bool DependencyProperty::AreEqual(const std::any& a, const std::any& b) const {
  if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
  if (a.type() != b.type()) return false;
  return traits_.Equals(a, b);
}

std::any DependencyProperty::Coerce(const std::any& value) const {
  // This must come first: such a property accepts an empty value, which the check below would take
  // for a failed conversion.
  if (traits_.Type == typeid(std::any)) return value;
  // An int 3 becomes 3.0 for a double property, and 2.7 becomes 2 for an int one, but an int is
  // refused by a bool property. An empty value turns into a null pointer for a shared pointer
  // property and fails for a number.
  std::any converted = traits_.Convert(value);
  if (!converted.has_value())
    throw ArgumentException("A value of type " + (value.has_value() ? TypeNameOf(value.type()) : std::string("null")) +
                                " cannot be stored in the property \"" + name_ + "\" of type " +
                                TypeNameOf(traits_.Type) + ".",
                            "value");
  return converted;
}

}  // namespace tarvolin::platform::ui
