/*
 * Keeps one process-wide registry of markup types, casts, text converters and enumeration names,
 * and answers lookups from it. A type is stored as a describing function, which the first lookup
 * of its name runs; the result is then completed from its base chain and kept. Member, event and
 * base lookups walk that chain by name, going back through the registry at every step. Values
 * reach a property through CastValue, which draws on the converters and casts collected here.
 */
#include "platform/ui/markup/XamlTypeRegistry.h"

#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"
#include "platform/ui/markup/TextValues.h"

namespace tarvolin::platform::ui::markup {

// Runs ahead of every Find, TypeOf and Names, including the nested Finds of a base walk made while
// the mutex is held, so it has to tolerate repeated calls.
void RegisterPlatformXamlTypes();

namespace {

// `type` stays null until the first Find of the name.
struct Entry {
  std::function<void(XamlType&)> describe;
  std::unique_ptr<XamlType> type;
};

// The standard library has no hash for a pair. The factor 31 makes the order count, since a cast
// from A to B is a different entry from one from B to A.
struct PairHash {
  std::size_t operator()(const std::pair<std::type_index, std::type_index>& key) const {
    return key.first.hash_code() * 31 + key.second.hash_code();
  }
};

struct Registry {
  // Recursive because Find keeps the lock while it describes a type and walks Base(), which calls
  // Find again on the same thread.
  std::recursive_mutex mutex;
  std::map<std::string, Entry> types;
  std::unordered_map<std::type_index, std::string> byTypeIndex;
  std::unordered_map<std::pair<std::type_index, std::type_index>, std::function<std::any(const std::any&)>,
                     PairHash>
      casts;
  std::unordered_map<std::type_index, TextConverter> converters;
  std::unordered_map<std::type_index, std::vector<std::pair<std::string, std::function<std::any()>>>> enums;
};

// Built on first use, so registrations in the static initialisers of other source files find it
// ready whatever their order.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

namespace detail {

// The names are stored twice: in `enums` for exact lookup, and inside a text converter that trims
// blanks and ignores letter case. The table takes a copy because the converter then moves the list
// away.
void RegisterEnumNames(std::type_index type,
                       std::vector<std::pair<std::string, std::function<std::any()>>> values) {
  {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.enums[type] = values;
  }
  RegisterTextConverter(type, [values = std::move(values), type](const std::string& text) -> std::any {
    auto trimmed = Trim(text);
    for (const auto& [name, make] : values)
      if (EqualsIgnoringCase(name, trimmed)) return make();
    throw FormatException("\"" + text + "\" is not a value of " + TypeNameOf(type) + ".");
  });
}

// A class that is no dependency object is registered under both T and its shared pointer, the
// latter being the type its std::any reports in TypeOf.
void RegisterTypeIndex(std::type_index held, const std::string& fullName) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.byTypeIndex[held] = fullName;
}

const XamlMember MakePropertyMember(const DependencyProperty* property, bool attached) {
  XamlMember member;
  member.Name = property->Name();
  member.Property = property;
  member.Type = property->ValueType();
  member.IsAttached = attached;
  // The value is cast to the property's type before SetValue sees it, so attribute text such as
  // "3" arrives converted.
  member.Set = [property](const std::any& target, const std::any& value) {
    auto object = std::any_cast<std::shared_ptr<DependencyObject>>(target);
    object->SetValue(property, CastValue(value, property->ValueType()));
  };
  return member;
}

}  // namespace detail

// The nearest type wins, so a member redeclared on a derived type hides the base's. The pointer
// belongs to the described type and ends if that name is added again.
const XamlMember* XamlType::FindMember(const std::string& name) const {
  for (auto type = this; type; type = type->Base()) {
    auto found = type->Members.find(name);
    if (found != type->Members.end()) return &found->second;
  }
  return nullptr;
}

const XamlMember* XamlType::FindAttached(const std::string& name) const {
  for (auto type = this; type; type = type->Base()) {
    auto found = type->AttachedMembers.find(name);
    if (found != type->AttachedMembers.end()) return &found->second;
  }
  return nullptr;
}

const XamlEvent* XamlType::FindEvent(const std::string& name) const {
  for (auto type = this; type; type = type->Base()) {
    auto found = type->Events.find(name);
    if (found != type->Events.end()) return &found->second;
  }
  return nullptr;
}

// A base name that is not registered ends the chain just as a root does.
const XamlType* XamlType::Base() const {
  return BaseName.empty() ? nullptr : XamlTypeRegistry::Find(BaseName);
}

// Comparing addresses is enough, as the registry holds one XamlType per name.
bool XamlType::IsA(const XamlType& other) const {
  for (auto type = this; type; type = type->Base())
    if (type == &other) return true;
  return false;
}

void XamlTypeRegistry::Add(const std::string& fullName, std::function<void(XamlType&)> describe) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.types[fullName] = Entry{std::move(describe), nullptr};
}

const XamlType* XamlTypeRegistry::Find(const std::string& fullName) {
  RegisterPlatformXamlTypes();
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.types.find(fullName);
  if (found == registry.types.end()) return nullptr;
  auto& entry = found->second;
  // If `describe` throws, nothing has been stored and the next lookup starts afresh.
  if (!entry.type) {
    auto type = std::make_unique<XamlType>();
    type->FullName = fullName;
    entry.describe(*type);
    auto raw = type.get();
    entry.type = std::move(type);
    // Element-ness is inherited; decide it once the base chain can be walked.
    for (const XamlType* t = raw; t; t = t->Base()) {
      // The walk begins at the type itself, so its own settings come before inherited ones. It
      // ends only at a type without a base, so base names must not form a cycle.
      if (t->FullName == "FrameworkElement") raw->IsFrameworkElement = true;
      // What children do is inherited from the nearest base that says.
      if (raw->ContentProperty.empty()) raw->ContentProperty = t->ContentProperty;
      if (!raw->AddItem) raw->AddItem = t->AddItem;
      if (!raw->AddKeyed) raw->AddKeyed = t->AddKeyed;
    }
  }
  return entry.type.get();
}

const XamlType* XamlTypeRegistry::TypeOf(const std::any& object) {
  // The object model's types are known by their type only once they are registered.
  RegisterPlatformXamlTypes();
  std::type_index key = object.type();
  if (auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&object)) {
    if (!*element) return nullptr;
    // All dependency objects share one held type, so the object's dynamic type is the key. A class
    // that is not registered itself yields null, not its nearest registered base.
    key = typeid(**element);
  }
  std::string name;
  {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.byTypeIndex.find(key);
    if (found == registry.byTypeIndex.end()) return nullptr;
    name = found->second;
  }
  return Find(name);
}

std::vector<std::string> XamlTypeRegistry::Names() {
  RegisterPlatformXamlTypes();
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::string> names;
  for (const auto& [name, entry] : registry.types) names.push_back(name);
  return names;
}

// Casts declared through a type builder arrive only when that type is first looked up. Dependency
// object types share the same `from`, so a later one replaces the entry for an interface, with the
// same cross-cast.
void XamlTypeRegistry::AddCast(std::type_index from, std::type_index to,
                               std::function<std::any(const std::any&)> cast) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.casts[{from, to}] = std::move(cast);
}

std::function<std::any(const std::any&)> XamlTypeRegistry::FindCast(std::type_index from,
                                                                    std::type_index to) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.casts.find({from, to});
  return found == registry.casts.end() ? nullptr : found->second;
}

void RegisterTextConverter(std::type_index type, TextConverter converter) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.converters[type] = std::move(converter);
}

std::any ConvertFromText(const std::string& text, std::type_index type) {
  EnsureStandardTextConverters();
  // Strings are returned as written, blanks included.
  if (type == typeid(std::string) || type == typeid(std::any)) return std::any(text);
  // Copied out so that the converter runs without the lock held.
  TextConverter converter;
  {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.converters.find(type);
    if (found != registry.converters.end()) converter = found->second;
  }
  if (!converter)
    throw NotSupportedException("Text cannot be turned into a value of type " + TypeNameOf(type) + ".");
  return converter(text);
}

std::optional<std::any> EnumValueByExactName(std::type_index type, const std::string& name) {
  EnsureStandardTextConverters();
  std::function<std::any()> make;
  {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.enums.find(type);
    if (found == registry.enums.end()) return std::nullopt;
    // With duplicate names the last one wins here, while the text converter takes the first.
    for (const auto& [valueName, value] : found->second)
      if (valueName == name) make = value;
  }
  return make ? make() : std::any();
}

// Tries the cheapest answer first: a fitting or empty value passes through, text is converted or
// throws, then a registered cast, then int and double. Anything else comes back unchanged, so the
// caller must still check the type.
std::any CastValue(const std::any& value, std::type_index type) {
  if (type == typeid(std::any) || value.type() == type || !value.has_value()) return value;
  if (auto text = std::any_cast<std::string>(&value)) return ConvertFromText(*text, type);
  if (auto cast = XamlTypeRegistry::FindCast(value.type(), type)) {
    auto result = cast(value);
    // An empty result means the object lacks the interface; the value then falls through to the
    // steps below.
    if (result.has_value()) return result;
  }
  if (type == typeid(double)) {
    if (auto i = std::any_cast<int>(&value)) return static_cast<double>(*i);
  }
  if (type == typeid(int)) {
    // Drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (auto d = std::any_cast<double>(&value)) return static_cast<int>(*d);
  }
  // Dependency objects stay in their held form; the property (or member) casts them to its type.
  return value;
}

}  // namespace tarvolin::platform::ui::markup
