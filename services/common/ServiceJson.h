// ServiceJson: the JSON reader (and writer) for what the maker's servers send and are sent by the
// promotion, banner and push clients. It walks the same type descriptions as the stored-file
// serializers (foundation/serialization/Contract.h) but reads the servers' dialect: member names match
// ignoring case, string-keyed maps are JSON objects with exact keys, unknown members are ignored,
// missing and null members keep their defaults, enumeration numbers are kept as sent (also ones the
// enumeration doesn't name), dates are ISO 8601 (or "/Date(ms)/") text, and a type's AfterReading step
// runs once its object is filled. A text over 4 MiB or nested deeper than 64 levels, text that is not
// JSON, or JSON of the wrong shape does not deserialize: SerializationException. Stored files keep the
// toolkit's JsonSerializer; this is for the wire only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/serialization/Contract.h"

namespace tarvolin::services::common {

class ServiceJson {
 public:
  static constexpr std::size_t MaxTextSize = 4u * 1024u * 1024u;
  static constexpr std::size_t MaxDepth = 64;

  /// The value of type T that `text` holds; SerializationException when it does not deserialize.
  template <typename T>
  static T Read(std::string_view text) {
    T value{};
    ReadValue(text, foundation::serialization::DescriptorOf<T>(), &value);
    return value;
  }

  /// `value` as compact JSON text: objects with their members' names, maps as objects, enumerations
  /// as numbers, dates as ISO 8601 text.
  template <typename T>
  static std::string Write(const T& value) {
    return WriteValue(foundation::serialization::DescriptorOf<T>(), &value);
  }

  static void ReadValue(std::string_view text, const foundation::serialization::TypeDescriptor& type, void* value);
  static std::string WriteValue(const foundation::serialization::TypeDescriptor& type, const void* value);
};

}  // namespace tarvolin::services::common
