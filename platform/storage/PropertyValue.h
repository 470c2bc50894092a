// PropertyValue: one typed value as the settings container and the file-property queries hold it.
// The type is part of the value: a value stored as a bool reads back only as a bool; asking for any
// other type (even a wider integer) is an InvalidCastException, so readers notice a setting whose
// meaning changed instead of silently reinterpreting it. An empty value stands for "no value".
// Besides numbers, text and times a value may be a GUID or a composite value: a small map of named
// simple values kept together under one key (a composite never holds another composite).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"

namespace tarvolin::platform::storage {

enum class PropertyType : std::int32_t {
  Empty = 0,
  Boolean,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Single,
  Double,
  String,
  DateTime,
  TimeSpan,
  Guid,
  Composite,
};

/// A span of time in 100-nanosecond ticks.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

class PropertyValue;

/// Named simple values stored together under one settings key. A value type: copies are independent.
class ApplicationDataCompositeValue {
 public:
  ApplicationDataCompositeValue();

  /// Stores `value` under `key` (an empty value removes the key); ArgumentException for an empty key
  /// or a composite value.
  void Insert(const std::string& key, PropertyValue value);
  /// The value under `key`; empty when there is none.
  PropertyValue Lookup(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  bool Remove(const std::string& key);
  std::size_t Size() const;
  const std::map<std::string, PropertyValue>& Values() const;

  friend bool operator==(const ApplicationDataCompositeValue& a, const ApplicationDataCompositeValue& b);

 private:
  // Shared between copies and replaced, never changed, on every write.
  std::shared_ptr<const std::map<std::string, PropertyValue>> values_;
};

namespace detail {
template <typename T, typename V>
struct IsAlternative;
template <typename T, typename... A>
struct IsAlternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};
}  // namespace detail

class PropertyValue {
 public:
  using Variant = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                               std::uint32_t, std::int64_t, std::uint64_t, float, double, std::string,
                               platform::DateTime, TimeSpan, platform::Guid, ApplicationDataCompositeValue>;

  template <typename T>
  static constexpr bool IsStorable =
      !std::is_same_v<T, std::monostate> && detail::IsAlternative<T, Variant>::value;

  PropertyValue() = default;
  template <typename T>
  requires IsStorable<std::decay_t<T>> PropertyValue(T&& value)
      : value_(std::forward<T>(value)) {}                         // NOLINT: implicit by design
  PropertyValue(const char* text) : value_(std::string(text)) {}  // NOLINT

  PropertyType Type() const noexcept { return static_cast<PropertyType>(value_.index()); }
  bool IsEmpty() const noexcept { return value_.index() == 0; }

  /// The value as T; InvalidCastException when it is empty or of another type.
  template <typename T>
  const T& Get() const {
    if (const T* held = std::get_if<T>(&value_)) return *held;
    throw InvalidCastException("The stored value is a " + TypeName(Type()) + ", not the requested type.");
  }
  /// The value as T, or nothing when it is empty or of another type.
  template <typename T>
  std::optional<T> TryGet() const {
    if (const T* held = std::get_if<T>(&value_)) return *held;
    return std::nullopt;
  }

  const Variant& Raw() const noexcept { return value_; }

  static std::string TypeName(PropertyType type);
  /// The type for a name written by TypeName; Empty for an unknown name.
  static PropertyType TypeFromName(const std::string& name);

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

 private:
  Variant value_;
};

inline const std::map<std::string, PropertyValue>& ApplicationDataCompositeValue::Values() const { return *values_; }

}  // namespace tarvolin::platform::storage
