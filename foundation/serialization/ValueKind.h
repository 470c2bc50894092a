// The shapes a stored value can take. Every serializer switches on this to decide how a value is
// written; a type's descriptor says which shape it has.
#pragma once

#include <cstdint>

namespace tarvolin::foundation::serialization {

enum class ValueKind : std::int32_t {
  Boolean,
  SByte,
  Byte,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Single,
  Double,
  Char,      // one UTF-16 code unit (char16_t)
  String,    // std::string holding UTF-8
  Bytes,     // std::vector<std::uint8_t>
  Chars,     // std::vector<char16_t>
  DateTime,  // platform::DateTime
  Guid,      // platform::Guid
  Enum,      // any enumeration, stored by its number
  Optional,  // std::optional<U>
  Sequence,  // std::vector<U>, std::list<U>, std::deque<U>
  Map,       // std::map / std::unordered_map from std::string to U
  Object,    // a class with a declared contract
  Pointer,   // std::shared_ptr<U>: null, a U, or a known type derived from U
  Any,       // std::any: an object-typed member holding any described type
};

}  // namespace tarvolin::foundation::serialization
