#include "platform/storage/PropertyValue.h"

#include <array>

namespace tarvolin::platform::storage {

namespace {
constexpr std::array<const char*, 14> kTypeNames = {"Empty",  "Boolean", "UInt8",    "Int16",   "UInt16",
                                                    "Int32",  "UInt32",  "Int64",    "UInt64",  "Single",
                                                    "Double", "String",  "DateTime", "TimeSpan"};
static_assert(kTypeNames.size() == std::variant_size_v<PropertyValue::Variant>);
}  // namespace

std::string PropertyValue::TypeName(PropertyType type) {
  auto index = static_cast<std::size_t>(type);
  return index < kTypeNames.size() ? kTypeNames[index] : "Unknown";
}

PropertyType PropertyValue::TypeFromName(const std::string& name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == kTypeNames[i]) return static_cast<PropertyType>(i);
  return PropertyType::Empty;
}

}  // namespace tarvolin::platform::storage
