/*
 * Translates value types to names and back, and implements the composite value as a copy-on-write
 * map. Copies share one immutable map; a write builds a new map and swaps the pointer, so other
 * copies keep the old contents.
 */
#include "platform/storage/PropertyValue.h"

#include <array>

namespace tarvolin::platform::storage {

namespace {
// Indexed by PropertyType, which must also follow the order of Variant's alternatives because
// Type() casts the variant's index: int32_t is alternative 5, Int32 is 5, and entry 5 is "Int32".
constexpr std::array<const char*, 16> kTypeNames = {
    "Empty",  "Boolean", "UInt8",  "Int16",    "UInt16",   "Int32", "UInt32",   "Int64",
    "UInt64", "Single",  "Double", "String",   "DateTime", "TimeSpan", "Guid", "Composite"};
// Catches a missing or extra name, but not two names in swapped order.
static_assert(kTypeNames.size() == std::variant_size_v<PropertyValue::Variant>);
}  // namespace

ApplicationDataCompositeValue::ApplicationDataCompositeValue()
    : values_(std::make_shared<const std::map<std::string, PropertyValue>>()) {}

void ApplicationDataCompositeValue::Insert(const std::string& key, PropertyValue value) {
  if (key.empty()) throw ArgumentException("A composite value's entry needs a key.", "key");
  if (value.Type() == PropertyType::Composite)
    throw ArgumentException("A composite value cannot hold another composite value.", "value");
  auto copy = std::make_shared<std::map<std::string, PropertyValue>>(*values_);
  // Erasing an absent key does nothing, so storing an empty value is harmless either way.
  if (value.IsEmpty()) copy->erase(key);
  else (*copy)[key] = std::move(value);
  values_ = std::move(copy);
}

PropertyValue ApplicationDataCompositeValue::Lookup(const std::string& key) const {
  auto found = values_->find(key);
  return found == values_->end() ? PropertyValue() : found->second;
}

bool ApplicationDataCompositeValue::HasKey(const std::string& key) const { return values_->count(key) > 0; }

bool ApplicationDataCompositeValue::Remove(const std::string& key) {
  if (!HasKey(key)) return false;
  Insert(key, PropertyValue());
  return true;
}

std::size_t ApplicationDataCompositeValue::Size() const { return values_->size(); }

bool operator==(const ApplicationDataCompositeValue& a, const ApplicationDataCompositeValue& b) {
  // Copies that still share a map are equal without comparing entries.
  return a.values_ == b.values_ || *a.values_ == *b.values_;
}

std::string PropertyValue::TypeName(PropertyType type) {
  auto index = static_cast<std::size_t>(type);
  return index < kTypeNames.size() ? kTypeNames[index] : "Unknown";
}

PropertyType PropertyValue::TypeFromName(const std::string& name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == kTypeNames[i]) return static_cast<PropertyType>(i);
  // The name "Empty" gives this result too, so a caller can't tell it from an unknown name.
  return PropertyType::Empty;
}

}  // namespace tarvolin::platform::storage
