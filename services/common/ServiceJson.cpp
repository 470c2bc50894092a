/*
 * Converts between JSON text and C++ values that are described at run time by a TypeDescriptor.
 * ReadValue checks size and nesting, parses the text and lets ServiceJsonReader walk the document
 * and the description side by side, writing through untyped pointers. WriteValue goes the other
 * way: WriteJson builds an ordered document, which is then dumped as text. Both walks recurse
 * through the descriptor's callbacks for elements, entries and members, so container types stay
 * unknown to this code. Failures to read end in DoesNotDeserialize.
 */
#include "services/common/ServiceJson.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "foundation/serialization/DateTimeForms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"

namespace tarvolin::services::common {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using foundation::serialization::TypeDescriptor;
using foundation::serialization::ValueKind;

// Being noreturn, it lets the checks below stand as plain statements: the code after a failed
// check is not reached.
[[noreturn]] void DoesNotDeserialize(const std::string& why) {
  throw platform::SerializationException("The answer does not deserialize: " + why);
}

// Compares byte by byte with tolower; the length test comes first, so b[i] stays in range. Serves
// both enumeration names and member names.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

/// The deepest nesting of arrays and objects in `text`, counted without parsing (strings skipped), so
/// that a hostile document is refused before any parser recurses into it.
std::size_t NestingDepth(std::string_view text) {
  // For "[[1],{}]" depth goes 1, 2, 1, 2, 1, 0 and the result is 2; a text without brackets
  // outside strings gives 0.
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that the quote in \" does not end the string and brackets
      // after it are not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    // A closing bracket without an opening one is ignored, since the unsigned depth would
    // otherwise wrap round; the parser refuses such a text later.
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if ((c == ']' || c == '}') && depth > 0) --depth;
  }
  return deepest;
}

// Fills existing storage from a parsed document. Value chooses by the descriptor's Kind and calls
// itself for nested parts; the caller must pass a pointer to an object of just the type described,
// since the casts check nothing.
class ServiceJsonReader {
 public:
  void Value(const json& j, const TypeDescriptor& type, void* v) {
    if (j.is_null()) return;  // a null keeps the default, whatever the type
    switch (type.Kind) {
      case ValueKind::Boolean:
        if (!j.is_boolean()) Mismatch(j, type);
        *static_cast<bool*>(v) = j.get<bool>();
        break;
      case ValueKind::SByte: Integer<std::int8_t>(j, type, v); break;
      case ValueKind::Byte: Integer<std::uint8_t>(j, type, v); break;
      case ValueKind::Int16: Integer<std::int16_t>(j, type, v); break;
      case ValueKind::UInt16: Integer<std::uint16_t>(j, type, v); break;
      case ValueKind::Int32: Integer<std::int32_t>(j, type, v); break;
      case ValueKind::UInt32: Integer<std::uint32_t>(j, type, v); break;
      case ValueKind::Int64: Integer<std::int64_t>(j, type, v); break;
      case ValueKind::UInt64: Integer<std::uint64_t>(j, type, v); break;
      case ValueKind::Single:
        if (!j.is_number()) Mismatch(j, type);
        *static_cast<float*>(v) = j.get<float>();
        break;
      case ValueKind::Double:
        if (!j.is_number()) Mismatch(j, type);
        *static_cast<double*>(v) = j.get<double>();
        break;
      // The length is counted in UTF-8 bytes, so just a single ASCII character passes; a longer or
      // empty string is a mismatch.
      case ValueKind::Char: {
        if (!j.is_string() || j.get_ref<const std::string&>().size() != 1) Mismatch(j, type);
        *static_cast<char16_t*>(v) = static_cast<unsigned char>(j.get_ref<const std::string&>()[0]);
        break;
      }
      // Numbers and booleans are accepted for text members and kept in their JSON spelling: 12
      // becomes "12" and true becomes "true". Arrays and objects are refused.
      case ValueKind::String:
        if (j.is_string()) *static_cast<std::string*>(v) = j.get<std::string>();
        else if (j.is_number() || j.is_boolean()) *static_cast<std::string*>(v) = j.dump();
        else Mismatch(j, type);
        break;
      case ValueKind::Bytes: {
        if (!j.is_array()) Mismatch(j, type);
        auto& bytes = *static_cast<std::vector<std::uint8_t>*>(v);
        for (const auto& item : j) {
          // Going through Integer brings the range check along: an item of 256 is refused, not cut
          // down to 0. A null item is refused as well, since it does not pass through Value.
          std::uint8_t b = 0;
          Integer<std::uint8_t>(item, type, &b);
          bytes.push_back(b);
        }
        break;
      }
      // No break is needed, because Mismatch does not return.
      case ValueKind::Chars:
        Mismatch(j, type);
      case ValueKind::DateTime: {
        if (!j.is_string()) Mismatch(j, type);
        const auto& text = j.get_ref<const std::string&>();
        // The ISO form is tried first and the "/Date(ms)/" form only when that fails.
        auto date = foundation::serialization::ParseIsoDate(text);
        if (!date) date = foundation::serialization::ParseJsonDate(text);
        if (!date) DoesNotDeserialize("'" + text + "' is not a date.");
        *static_cast<platform::DateTime*>(v) = *date;
        break;
      }
      case ValueKind::Guid: {
        if (!j.is_string()) Mismatch(j, type);
        auto guid = platform::Guid::TryParse(j.get_ref<const std::string&>());
        if (!guid) DoesNotDeserialize("'" + j.get<std::string>() + "' is not a GUID.");
        *static_cast<platform::Guid*>(v) = *guid;
        break;
      }
      case ValueKind::Enum:
        Enum(j, type, v);
        break;
      case ValueKind::Optional:
        // A null has already returned at the top, so the optional is given a value only when the
        // document holds one.
        type.OptionalEmplace(v, [&](void* inner) { Value(j, type.Element(), inner); });
        break;
      case ValueKind::Sequence: {
        if (!j.is_array()) Mismatch(j, type);
        const TypeDescriptor& element = type.Element();
        // The descriptor supplies the slot for each new element and Value fills it, so nested
        // sequences and objects work by recursion.
        for (const auto& item : j) type.Append(v, [&](void* slot) { Value(item, element, slot); });
        break;
      }
      case ValueKind::Map: {
        if (!j.is_object()) Mismatch(j, type);
        // Keys are data here and pass through as they stand, unlike the member names in Members.
        const TypeDescriptor& element = type.Element();
        for (const auto& [key, item] : j.items())
          type.Insert(v, key, [&](void* slot) { Value(item, element, slot); });
        break;
      }
      case ValueKind::Object:
        if (!j.is_object()) Mismatch(j, type);
        Members(j, type, v);
        break;
      case ValueKind::Pointer: {
        const TypeDescriptor& pointee = type.Element();
        // A type without a CreateShared function can't be made here, and the document is refused.
        if (!pointee.CreateShared) DoesNotDeserialize("'" + pointee.FullName() + "' cannot be created.");
        auto object = pointee.CreateShared();
        // The object is filled before it is assigned, so a failure inside it leaves the pointer at
        // v as it was.
        Value(j, pointee, object.get());
        type.PointerAssign(v, std::move(object));
        break;
      }
      case ValueKind::Any:
        Any(j, v);
        break;
    }
  }

 private:
  [[noreturn]] static void Mismatch(const json& j, const TypeDescriptor& type) {
    DoesNotDeserialize("expected " + type.FullName() + " but found JSON " + std::string(j.type_name()) + ".");
  }

  template <typename I>
  static void Integer(const json& j, const TypeDescriptor& type, void* v) {
    // The parser stores non-negative whole numbers as unsigned and negative ones as signed, hence
    // two branches. For a uint8_t, 300 fails against 255 in the first and -1 fails in the second;
    // for an int8_t, -129 fails. A number with a fraction or exponent, even 1.0, is neither and is
    // a mismatch.
    if (j.is_number_unsigned()) {
      auto n = j.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) Mismatch(j, type);
      *static_cast<I*>(v) = static_cast<I>(n);
    } else if (j.is_number_integer()) {
      auto n = j.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<I>::max()) Mismatch(j, type);
      } else {
        if (n < std::numeric_limits<I>::min() || n > std::numeric_limits<I>::max()) Mismatch(j, type);
      }
      *static_cast<I*>(v) = static_cast<I>(n);
    } else {
      Mismatch(j, type);
    }
  }

  // Accepts a name in any case or a number. A name that matches nothing is refused, while a number
  // is not compared with the named values.
  static void Enum(const json& j, const TypeDescriptor& type, void* v) {
    if (j.is_string()) {
      for (const auto& [number, name] : type.EnumNames)
        if (NamesEqualIgnoringCase(name, j.get_ref<const std::string&>())) return type.EnumFromNumber(v, number);
      DoesNotDeserialize("'" + j.get<std::string>() + "' is not a value of " + type.FullName() + ".");
    }
    std::int64_t number = 0;
    // Numbers travel as int64_t whatever the enumeration's own type. For an unsigned one, a value
    // above the signed maximum keeps its bits: 18446744073709551615 travels as -1. Integer would
    // refuse it.
    if (type.EnumIsUnsigned && j.is_number_unsigned()) number = static_cast<std::int64_t>(j.get<std::uint64_t>());
    else Integer<std::int64_t>(j, type, &number);
    type.EnumFromNumber(v, number);
  }

  void Members(const json& j, const TypeDescriptor& type, void* v) {
    for (const auto& [key, item] : j.items()) {
      const foundation::serialization::MemberDescriptor* match = nullptr;
      // An exact name ends the search and replaces an earlier loose match; otherwise the first
      // member that differs only in case is used. With members "id" and "ID", the key "ID" first
      // notes "id" and then settles on "ID".
      for (const auto& member : type.Members) {
        if (member->Name() == key) {
          match = member.get();
          break;
        }
        if (!match && NamesEqualIgnoringCase(member->Name(), key)) match = member.get();
      }
      if (!match) continue;
      const TypeDescriptor& memberType = match->Type();
      match->Set(v, [&](void* slot) { Value(item, memberType, slot); });
    }
    // Runs after the loop, so it sees the members already set; it also runs for an empty object.
    if (type.AfterReading) type.AfterReading(v);
  }

  static void Any(const json& j, void* v) {
    // The boxed type follows the JSON: 5 is stored as uint64_t, -5 as int64_t and 5.0 as double.
    // The library counts unsigned numbers as integers too, so the signed test has to exclude them.
    auto& box = *static_cast<std::any*>(v);
    if (j.is_boolean()) box = j.get<bool>();
    else if (j.is_number_integer() && !j.is_number_unsigned()) box = j.get<std::int64_t>();
    else if (j.is_number_unsigned()) box = j.get<std::uint64_t>();
    else if (j.is_number_float()) box = j.get<double>();
    else if (j.is_string()) box = j.get<std::string>();
    else box = j.dump();  // an object or array is kept as its JSON text
  }
};

// Members are written in the order the type declares them.
ordered_json WriteJson(const TypeDescriptor& type, const void* v) {
  // Each case reads v as the type its Kind stands for, so v must point to an object that fits the
  // descriptor.
  switch (type.Kind) {
    case ValueKind::Boolean: return *static_cast<const bool*>(v);
    case ValueKind::SByte: return *static_cast<const std::int8_t*>(v);
    case ValueKind::Byte: return *static_cast<const std::uint8_t*>(v);
    case ValueKind::Int16: return *static_cast<const std::int16_t*>(v);
    case ValueKind::UInt16: return *static_cast<const std::uint16_t*>(v);
    case ValueKind::Int32: return *static_cast<const std::int32_t*>(v);
    case ValueKind::UInt32: return *static_cast<const std::uint32_t*>(v);
    case ValueKind::Int64: return *static_cast<const std::int64_t*>(v);
    case ValueKind::UInt64: return *static_cast<const std::uint64_t*>(v);
    case ValueKind::Single: return *static_cast<const float*>(v);
    case ValueKind::Double: return *static_cast<const double*>(v);
    case ValueKind::Char: return std::string(1, static_cast<char>(*static_cast<const char16_t*>(v)));
    case ValueKind::String: return *static_cast<const std::string*>(v);
    // Becomes an array of numbers such as [1,2], the form the reader expects for bytes.
    case ValueKind::Bytes: return *static_cast<const std::vector<std::uint8_t>*>(v);
    case ValueKind::Chars: return ordered_json::array();
    case ValueKind::DateTime:
      return foundation::serialization::FormatIsoDate(*static_cast<const platform::DateTime*>(v));
    case ValueKind::Guid: return static_cast<const platform::Guid*>(v)->ToString();
    case ValueKind::Enum: return type.EnumToNumber(v);
    case ValueKind::Optional: {
      const void* inner = type.OptionalValue(v);
      // An empty optional is written as null, which the reader takes as "keep the default".
      return inner ? WriteJson(type.Element(), inner) : ordered_json(nullptr);
    }
    case ValueKind::Sequence: {
      ordered_json items = ordered_json::array();
      const TypeDescriptor& element = type.Element();
      type.ForEach(v, [&](const void* item) { items.push_back(WriteJson(element, item)); });
      return items;
    }
    case ValueKind::Map: {
      ordered_json entries = ordered_json::object();
      const TypeDescriptor& element = type.Element();
      type.ForEachEntry(v, [&](const std::string& key, const void* item) { entries[key] = WriteJson(element, item); });
      return entries;
    }
    case ValueKind::Object: {
      ordered_json object = ordered_json::object();
      for (const auto& member : type.Members) {
        const TypeDescriptor& memberType = member->Type();
        // Get hands over a pointer to the member's value, which is written inside the callback and
        // not kept.
        member->Get(v, [&](const void* value) { object[member->Name()] = WriteJson(memberType, value); });
      }
      return object;
    }
    case ValueKind::Pointer: {
      std::type_index runtime = typeid(void);
      const void* target = type.PointerTarget(v, &runtime);
      // A null pointer becomes null; otherwise the target is written in place, with no wrapper
      // around it.
      return target ? WriteJson(type.Element(), target) : ordered_json(nullptr);
    }
    case ValueKind::Any: {
      const auto& box = *static_cast<const std::any*>(v);
      if (!box.has_value()) return nullptr;
      if (auto* b = std::any_cast<bool>(&box)) return *b;
      if (auto* i = std::any_cast<std::int64_t>(&box)) return *i;
      if (auto* i = std::any_cast<std::int32_t>(&box)) return *i;
      if (auto* d = std::any_cast<double>(&box)) return *d;
      if (auto* s = std::any_cast<std::string>(&box)) return *s;
      throw platform::SerializationException("An object-typed member holds a value that can't be written.");
    }
  }
  return nullptr;
}

}  // namespace

// The checks run from cheap to costly, and the recursive walk starts only once they have passed. A
// failure halfway can leave value partly filled; Read avoids showing that, because its local value
// is lost with the exception.
void ServiceJson::ReadValue(std::string_view text, const TypeDescriptor& type, void* value) {
  if (text.size() > MaxTextSize) DoesNotDeserialize("the text is larger than 4 MiB.");
  // Dropped after the size test, so a byte order mark counts towards the limit.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Exactly 64 levels are accepted and 65 are refused.
  if (NestingDepth(text) > MaxDepth) DoesNotDeserialize("the text is nested deeper than 64 levels.");
  // The last argument turns parser exceptions off; a bad or empty text gives a discarded document,
  // tested next.
  json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) DoesNotDeserialize("the text is not JSON.");
  // Errors the JSON library raises during the walk are turned into the same exception type as the
  // other failures.
  try {
    ServiceJsonReader().Value(document, type, value);
  } catch (const json::exception& error) {
    DoesNotDeserialize(error.what());
  }
}

std::string ServiceJson::WriteValue(const TypeDescriptor& type, const void* value) {
  // An indent of -1 puts everything on one line. The replace handler writes the Unicode
  // replacement character for invalid UTF-8, where the default would throw.
  return WriteJson(type, value).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace tarvolin::services::common
