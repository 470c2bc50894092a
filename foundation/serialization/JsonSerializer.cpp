/*
 * Turns a stored value into data-contract JSON text and back by walking its TypeDescriptor, with a
 * switch over ValueKind for each direction. JsonWriter recurses through Value and appends to a
 * single string, while JsonReader recurses over a parsed nlohmann document and fills values in
 * place. Pointers and std::any values first settle the actual type against the known types, which
 * both classes borrow from the serializer. A writer or reader serves one call, so its depth count
 * and path need no reset after an exception. The two switches must stay in step, since each form
 * written has to be read back.
 */
#include "foundation/serialization/JsonSerializer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/serialization/DateTimeForms.h"
#include "foundation/serialization/detail/Fail.h"
#include "foundation/serialization/detail/GraphLimits.h"
#include "foundation/serialization/detail/KnownTypeSet.h"
#include "foundation/serialization/detail/Utf.h"
#include "platform/core/Base64.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"

namespace tarvolin::foundation::serialization {

namespace {

using nlohmann::json;
using platform::SerializationException;

// JsonWriter::Object spells this name again in a literal with its quotes and colon, so the two
// must change together.
constexpr std::string_view TypeHintMember = "__type";
/// Appended to a text member's name for the member that keeps the text's bytes when they are not
/// UTF-8 ("Path" gets "PathBytes"), as Base64: file names on Linux may hold any bytes, and the text
/// member alone can only keep a readable form of them.
constexpr std::string_view TextBytesSuffix = "Bytes";

using detail::Fail;

// The cast matters where char is signed: the byte 0xC3 would be -61 there and pass as ASCII.
// Callers use the result to skip the UTF-8 checks, as pure ASCII is already valid UTF-8.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ------------------------------------------------------------------------------------------------
// Writing

class JsonWriter {
 public:
  explicit JsonWriter(const std::vector<const TypeDescriptor*>& known) : known_(known) {}

  std::string& Out() { return out_; }

  // The pointer v must refer to a live object of the C++ type that type.Kind stands for, because
  // the casts below cannot detect a wrong one.
  void Value(const TypeDescriptor& type, const void* v) {
    switch (type.Kind) {
      case ValueKind::Boolean:
        out_ += *static_cast<const bool*>(v) ? "true" : "false";
        break;
      case ValueKind::SByte:
        Integer(*static_cast<const std::int8_t*>(v));
        break;
      case ValueKind::Byte:
        Integer(*static_cast<const std::uint8_t*>(v));
        break;
      case ValueKind::Int16:
        Integer(*static_cast<const std::int16_t*>(v));
        break;
      case ValueKind::UInt16:
        Integer(*static_cast<const std::uint16_t*>(v));
        break;
      case ValueKind::Int32:
        Integer(*static_cast<const std::int32_t*>(v));
        break;
      case ValueKind::UInt32:
        Integer(*static_cast<const std::uint32_t*>(v));
        break;
      case ValueKind::Int64:
        Integer(*static_cast<const std::int64_t*>(v));
        break;
      case ValueKind::UInt64:
        Integer(*static_cast<const std::uint64_t*>(v));
        break;
      case ValueKind::Single:
        Floating(*static_cast<const float*>(v));
        break;
      case ValueKind::Double:
        Floating(*static_cast<const double*>(v));
        break;
      case ValueKind::Char:
        String(detail::Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(v), 1)));
        break;
      case ValueKind::String:
        String(*static_cast<const std::string*>(v));
        break;
      case ValueKind::Bytes: {
        out_ += '[';
        bool first = true;
        for (auto b : *static_cast<const std::vector<std::uint8_t>*>(v)) {
          if (!first) out_ += ',';
          first = false;
          Integer(b);
        }
        out_ += ']';
        break;
      }
      case ValueKind::Chars: {
        out_ += '[';
        bool first = true;
        for (auto c : *static_cast<const std::vector<char16_t>*>(v)) {
          if (!first) out_ += ',';
          first = false;
          String(detail::Utf16ToUtf8(std::u16string_view(&c, 1)));
        }
        out_ += ']';
        break;
      }
      case ValueKind::DateTime:
        // String escapes the slashes, so the UTC instant 1970-01-01 00:00 comes out as
        // "\/Date(0)\/". When reading, json::parse turns \/ back into / before ParseJsonDate sees
        // the text.
        String(FormatJsonDate(*static_cast<const platform::DateTime*>(v)));
        break;
      case ValueKind::Guid:
        String(static_cast<const platform::Guid*>(v)->ToString());
        break;
      case ValueKind::Enum:
        Integer(type.EnumToNumber(v));
        break;
      case ValueKind::Optional: {
        const void* inner = type.OptionalValue(v);
        if (inner)
          Value(type.Element(), inner);
        else
          out_ += "null";
        break;
      }
      case ValueKind::Sequence: {
        Enter();
        out_ += '[';
        bool first = true;
        const TypeDescriptor& element = type.Element();
        type.ForEach(v, [&](const void* item) {
          if (!first) out_ += ',';
          first = false;
          Value(element, item);
        });
        out_ += ']';
        Leave();
        break;
      }
      case ValueKind::Map: {
        Enter();
        out_ += '[';
        bool first = true;
        const TypeDescriptor& element = type.Element();
        type.ForEachEntry(v, [&](const std::string& key, const void* item) {
          if (!first) out_ += ',';
          first = false;
          // The punctuation and the two names are fixed text, so only the key needs escaping. A
          // map from "a" to 1 becomes [{"Key":"a","Value":1}].
          out_ += "{\"Key\":";
          String(key);
          out_ += ",\"Value\":";
          Value(element, item);
          out_ += '}';
        });
        out_ += ']';
        Leave();
        break;
      }
      case ValueKind::Object:
        Object(type, v, nullptr);
        break;
      case ValueKind::Pointer:
        Pointer(type, v);
        break;
      case ValueKind::Any:
        Any(v);
        break;
    }
  }

 private:
  template <typename I>
  void Integer(I value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so 24 are
    // enough. std::to_chars adds no terminator, hence the end taken from result.ptr. It also
    // treats the 8-bit types as numbers, so a byte of 200 is written as 200 and not as a
    // character.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }

  template <typename F>
  void Floating(F value) {
    // JSON has no number form for NaN and the infinities, so they are written as strings that
    // JsonReader::Floating recognises.
    if (std::isnan(value)) {
      out_ += "\"NaN\"";
    } else if (std::isinf(value)) {
      out_ += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
      char buffer[40];
      // Without a format or precision, std::to_chars gives the shortest text that reads back as
      // the same F, so the float 0.1f becomes 0.1 and not its longer double expansion. The value
      // 1.0 becomes 1, which the reader takes because it accepts any JSON number for a floating
      // type.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
      out_.append(buffer, result.ptr);
    }
  }

  void String(std::string_view text) {
    if (!IsAscii(text)) {
      // Stored text that is not valid UTF-8 is written with replacement characters, so the file
      // stays readable.
      std::string clean = detail::SanitizeUtf8(text);
      // The inner call gets the cleaned text and writes it. The recursion ends there only as long
      // as SanitizeUtf8 leaves its own output unchanged.
      if (clean != text) return String(clean);
    }
    out_ += '"';
    // Characters that need no escape are copied in runs. For a, newline, b the loop stops at i =
    // 1, appends the run "a" and then \n, and sets runStart to 2; the append after the loop adds
    // "b".
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      const char* escape = nullptr;
      switch (c) {
        case '"':
          escape = "\\\"";
          break;
        case '\\':
          escape = "\\\\";
          break;
        case '/':
          escape = "\\/";
          break;
        case '\b':
          escape = "\\b";
          break;
        case '\f':
          escape = "\\f";
          break;
        case '\n':
          escape = "\\n";
          break;
        case '\r':
          escape = "\\r";
          break;
        case '\t':
          escape = "\\t";
          break;
        default:
          break;
      }
      if (!escape && c >= 0x20) continue;
      out_.append(text.data() + runStart, i - runStart);
      if (escape) {
        out_ += escape;
      } else {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out_ += buffer;
      }
      runStart = i + 1;
    }
    out_.append(text.data() + runStart, text.size() - runStart);
    out_ += '"';
  }

  // A non-null hint names the value's actual type in a leading __type member. It is null where the
  // reader can tell the type from the declaration, as for an object held by value.
  void Object(const TypeDescriptor& type, const void* v, const TypeDescriptor* hint) {
    Enter();
    out_ += '{';
    bool first = true;
    if (hint) {
      out_ += "\"__type\":";
      String(hint->JsonTypeHint());
      first = false;
    }
    for (const auto& member : type.Members) {
      if (!first) out_ += ',';
      first = false;
      String(member->Name());
      out_ += ':';
      const TypeDescriptor& memberType = member->Type();
      // The name and colon are already in the text, so Get has to call back exactly once or the
      // JSON would be malformed.
      member->Get(v, [&](const void* memberValue) {
        Value(memberType, memberValue);
        // Only a member whose own type is String gets the extra member; text inside an optional, a
        // list or a map keeps the readable form alone. If Path holds the bytes 61 FF, its text is
        // written with a replacement character and "PathBytes":"Yf8=" follows it.
        if (memberType.Kind != ValueKind::String) return;
        const auto& text = *static_cast<const std::string*>(memberValue);
        if (IsAscii(text) || detail::SanitizeUtf8(text) == text) return;
        out_ += ',';
        String(member->Name() + std::string(TextBytesSuffix));
        out_ += ':';
        String(platform::Base64::Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
      });
    }
    out_ += '}';
    Leave();
  }

  void Pointer(const TypeDescriptor& type, const void* v) {
    std::type_index runtime = typeid(void);
    // The target is later read through the actual type's descriptor, so this must be the address
    // of the whole derived object and not of a base part inside it.
    const void* target = type.PointerTarget(v, &runtime);
    if (!target) {
      out_ += "null";
      return;
    }
    const TypeDescriptor& declared = type.Element();
    const TypeDescriptor* actual = detail::KnownTypeSet(known_).ByType(&declared, runtime);
    if (!actual)
      Fail("Type '" + platform::TypeNameOf(runtime) + "' is not expected where '" + declared.FullName() +
           "' is declared; add it to the known types.");
    // The path holds just the targets still being written, from the root down to here. An object
    // reached twice side by side is therefore written twice, while one that leads back to itself
    // fails instead of recursing without end.
    for (const void* open : path_)
      if (open == target) Fail("The object graph contains a cycle and cannot be serialized.");
    path_.push_back(target);
    // Descriptors are compared by address, so leaving out the hint for the declared type depends
    // on each type having a single descriptor. A target that is not an object, such as an int, is
    // written without a hint.
    if (actual->Kind == ValueKind::Object)
      Object(*actual, target, actual == &declared ? nullptr : actual);
    else
      Value(*actual, target);
    path_.pop_back();
  }

  void Any(const void* v) {
    const auto& box = *static_cast<const std::any*>(v);
    if (!box.has_value()) {
      out_ += "null";
      return;
    }
    const TypeDescriptor* actual = TypeRegistry::Find(box.type());
    // Simple kinds need only be registered, but an object must also be among the known types,
    // because the reader resolves its hint against such a list. The null argument says that there
    // is no declared type to fall back on.
    if (actual && actual->Kind == ValueKind::Object)
      actual = detail::KnownTypeSet(known_).ByType(nullptr, box.type());
    if (!actual || !actual->FromAny)
      Fail("Type '" + platform::TypeNameOf(box.type()) +
           "' is not expected in an object-typed member; add it to the "
           "known types.");
    const void* held = actual->FromAny(box);
    // An object gets its hint in every case here, since JsonReader::Any rejects one without it. A
    // simple value carries none, so a std::int32_t of 5 comes back as a std::int64_t and a date
    // comes back as text.
    if (actual->Kind == ValueKind::Object)
      Object(*actual, held, actual);
    else
      Value(*actual, held);
  }

  // Objects, lists and maps count one level each, so a list of objects uses two; pointers add none
  // of their own. Exactly MaxDepth levels pass and the next one fails, which bounds the recursion.
  void Enter() {
    if (++depth_ > detail::MaxDepth) Fail("The object graph is nested too deeply to be serialized.");
  }
  void Leave() { --depth_; }

  const std::vector<const TypeDescriptor*>& known_;
  std::string out_;
  std::vector<const void*> path_;
  std::size_t depth_ = 0;
};

// ------------------------------------------------------------------------------------------------
// Reading

class JsonReader {
 public:
  explicit JsonReader(const std::vector<const TypeDescriptor*>& known) : known_(known) {}

  // Fills v in place. A JSON null leaves text, arrays, lists, maps, objects, optionals and
  // pointers as they were and empties a std::any, while booleans, numbers, characters, dates,
  // GUIDs and enumerations reject it.
  void Value(const json& j, const TypeDescriptor& type, void* v) {
    switch (type.Kind) {
      case ValueKind::Boolean:
        if (!j.is_boolean()) Mismatch(j, type);
        *static_cast<bool*>(v) = j.get<bool>();
        break;
      case ValueKind::SByte:
        Integer<std::int8_t>(j, type, v);
        break;
      case ValueKind::Byte:
        Integer<std::uint8_t>(j, type, v);
        break;
      case ValueKind::Int16:
        Integer<std::int16_t>(j, type, v);
        break;
      case ValueKind::UInt16:
        Integer<std::uint16_t>(j, type, v);
        break;
      case ValueKind::Int32:
        Integer<std::int32_t>(j, type, v);
        break;
      case ValueKind::UInt32:
        Integer<std::uint32_t>(j, type, v);
        break;
      case ValueKind::Int64:
        Integer<std::int64_t>(j, type, v);
        break;
      case ValueKind::UInt64:
        Integer<std::uint64_t>(j, type, v);
        break;
      case ValueKind::Single:
        *static_cast<float*>(v) = static_cast<float>(Floating(j, type));
        break;
      case ValueKind::Double:
        *static_cast<double*>(v) = Floating(j, type);
        break;
      case ValueKind::Char:
        *static_cast<char16_t*>(v) = Char(j, type);
        break;
      case ValueKind::String:
        if (j.is_null()) break;
        if (!j.is_string()) Mismatch(j, type);
        *static_cast<std::string*>(v) = j.get_ref<const std::string&>();
        break;
      case ValueKind::Bytes: {
        if (j.is_null()) break;
        if (!j.is_array()) Mismatch(j, type);
        auto& bytes = *static_cast<std::vector<std::uint8_t>*>(v);
        bytes.reserve(j.size());
        for (const auto& item : j) {
          // Reading into a local first lets Integer check the range before the vector grows: 255
          // is added, 256 raises.
          std::uint8_t b = 0;
          Integer<std::uint8_t>(item, type, &b);
          bytes.push_back(b);
        }
        break;
      }
      case ValueKind::Chars: {
        if (j.is_null()) break;
        if (!j.is_array()) Mismatch(j, type);
        auto& chars = *static_cast<std::vector<char16_t>*>(v);
        for (const auto& item : j) chars.push_back(Char(item, type));
        break;
      }
      case ValueKind::DateTime: {
        if (!j.is_string()) Mismatch(j, type);
        auto date = ParseJsonDate(j.get_ref<const std::string&>());
        if (!date) Fail("'" + j.get<std::string>() + "' is not a valid date.");
        *static_cast<platform::DateTime*>(v) = *date;
        break;
      }
      case ValueKind::Guid: {
        if (!j.is_string()) Mismatch(j, type);
        auto guid = platform::Guid::TryParse(j.get_ref<const std::string&>());
        if (!guid) Fail("'" + j.get<std::string>() + "' is not a GUID.");
        *static_cast<platform::Guid*>(v) = *guid;
        break;
      }
      case ValueKind::Enum:
        Enum(j, type, v);
        break;
      case ValueKind::Optional:
        if (j.is_null()) break;
        type.OptionalEmplace(v, [&](void* inner) { Value(j, type.Element(), inner); });
        break;
      case ValueKind::Sequence: {
        if (j.is_null()) break;
        if (!j.is_array()) Mismatch(j, type);
        Enter();
        const TypeDescriptor& element = type.Element();
        for (const auto& item : j) type.Append(v, [&](void* slot) { Value(item, element, slot); });
        Leave();
        break;
      }
      case ValueKind::Map:
        Map(j, type, v);
        break;
      case ValueKind::Object:
        if (j.is_null()) break;
        if (!j.is_object()) Mismatch(j, type);
        // A value held in place cannot turn into another type, so a hint may be missing but must
        // otherwise equal the declared type's own. Derived types are accepted only through Pointer
        // and Any, which resolve the hint with Hinted.
        if (auto hint = j.find(TypeHintMember);
            hint != j.end() && !(hint->is_string() && *hint == type.JsonTypeHint()))
          Fail("The type hint " + hint->dump() + " does not name '" + type.FullName() + "'.");
        Members(j, type, v);
        break;
      case ValueKind::Pointer:
        Pointer(j, type, v);
        break;
      case ValueKind::Any:
        Any(j, v);
        break;
    }
  }

 private:
  [[noreturn]] static void Mismatch(const json& j, const TypeDescriptor& type) {
    Fail("Expected a value of type '" + type.FullName() + "' but found JSON " + std::string(j.type_name()) +
         ".");
  }

  template <typename I>
  static void Integer(const json& j, const TypeDescriptor& type, void* v) {
    I value{};
    // The nlohmann parser stores non-negative whole numbers as unsigned and negative ones as
    // signed, so both need a range check. For std::uint8_t, 256 fails in the first branch and -1
    // in the second; for std::int8_t, -128 passes and -129 fails. A number written as 5.0 is a
    // floating one and ends in Mismatch.
    if (j.is_number_unsigned()) {
      auto n = j.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        Fail("The number " + j.dump() + " is out of range.");
      value = static_cast<I>(n);
    } else if (j.is_number_integer()) {
      auto n = j.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (n < 0) Fail("The number " + j.dump() + " is out of range.");
        if (static_cast<std::uint64_t>(n) > std::numeric_limits<I>::max())
          Fail("The number " + j.dump() + " is out of range.");
      } else {
        if (n < std::numeric_limits<I>::min() || n > std::numeric_limits<I>::max())
          Fail("The number " + j.dump() + " is out of range.");
      }
      value = static_cast<I>(n);
    } else {
      Mismatch(j, type);
    }
    *static_cast<I*>(v) = value;
  }

  static double Floating(const json& j, const TypeDescriptor& type) {
    if (j.is_number()) return j.get<double>();
    // INF and -INF are accepted beside the spellings the writer uses. Other text falls through to
    // Mismatch, which does not return.
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
      if (s == "Infinity" || s == "INF") return std::numeric_limits<double>::infinity();
      if (s == "-Infinity" || s == "-INF") return -std::numeric_limits<double>::infinity();
    }
    Mismatch(j, type);
  }

  static char16_t Char(const json& j, const TypeDescriptor& type) {
    if (!j.is_string()) Mismatch(j, type);
    auto units = detail::Utf8ToUtf16(j.get_ref<const std::string&>());
    // The count is in UTF-16 units: "é" is one unit and passes, while an empty string has none and
    // an emoji that needs a surrogate pair has two, so both fail.
    if (units.size() != 1) Fail("Expected one character but found " + j.dump() + ".");
    return units[0];
  }

  static void Enum(const json& j, const TypeDescriptor& type, void* v) {
    // The writer emits numbers, but a name is accepted too if it equals one in EnumNames, case
    // included.
    if (j.is_string()) {
      for (const auto& [number, name] : type.EnumNames)
        if (name == j.get_ref<const std::string&>()) return type.EnumFromNumber(v, number);
      Fail("'" + j.get<std::string>() + "' is not a value of '" + type.FullName() + "'.");
    }
    std::int64_t number = 0;
    // Going through Integer<std::int64_t> would reject unsigned values above 9223372036854775807.
    // The cast keeps their bits instead, so 18446744073709551615 is handed to EnumFromNumber as
    // -1.
    if (type.EnumIsUnsigned && j.is_number_unsigned()) {
      number = static_cast<std::int64_t>(j.get<std::uint64_t>());
    } else {
      Integer<std::int64_t>(j, type, &number);
    }
    type.EnumFromNumber(v, number);
  }

  void Map(const json& j, const TypeDescriptor& type, void* v) {
    if (j.is_null()) return;
    const TypeDescriptor& element = type.Element();
    Enter();
    // The writer produces the array form, and a plain object such as {"a":1} is read to the same
    // entry as [{"Key":"a","Value":1}]. An array entry without "Value" still calls Insert but
    // leaves the slot as it was given.
    if (j.is_array()) {
      for (const auto& entry : j) {
        if (!entry.is_object()) Mismatch(entry, type);
        auto key = entry.find("Key");
        if (key == entry.end() || !key->is_string()) Fail("A map entry has no text key.");
        auto value = entry.find("Value");
        type.Insert(v, key->get<std::string>(), [&](void* slot) {
          if (value != entry.end()) Value(*value, element, slot);
        });
      }
    } else if (j.is_object()) {
      for (const auto& [key, value] : j.items())
        type.Insert(v, key, [&](void* slot) { Value(value, element, slot); });
    } else {
      Mismatch(j, type);
    }
    Leave();
  }

  void Members(const json& j, const TypeDescriptor& type, void* v) {
    Enter();
    // An nlohmann json object keeps its keys sorted, so members are set in key order and not in
    // file or declared order. A member's setter must not count on another member having been set
    // before it.
    for (const auto& [key, value] : j.items()) {
      for (const auto& member : type.Members) {
        if (member->Name() != key) continue;
        const TypeDescriptor& memberType = member->Type();
        member->Set(v, [&](void* slot) { Value(value, memberType, slot); });
        break;
      }
    }
    // A text kept byte for byte beside its readable form wins over it (files of earlier builds have
    // only the readable form).
    for (const auto& member : type.Members) {
      // This pass has to follow the one above, or the readable text would overwrite the exact
      // bytes. With "PathBytes":"Yf8=", Path ends up as the bytes 61 FF.
      if (member->Type().Kind != ValueKind::String) continue;
      auto bytes = j.find(member->Name() + std::string(TextBytesSuffix));
      if (bytes == j.end() || !bytes->is_string()) continue;
      std::vector<std::uint8_t> decoded;
      try {
        decoded = platform::Base64::Decode(bytes->get_ref<const std::string&>());
      } catch (const std::exception&) {
        continue;  // unreadable bytes: the readable form stays
      }
      member->Set(v, [&](void* slot) { static_cast<std::string*>(slot)->assign(decoded.begin(), decoded.end()); });
    }
    Leave();
  }

  // The object is made and filled as its actual type, before any conversion to a base, because the
  // actual descriptor's members expect that address. An object type goes straight to Members, as
  // the callers have already resolved the hint, and anything but a JSON object is refused for it.
  std::shared_ptr<void> Create(const json& j, const TypeDescriptor& actual) {
    if (!actual.CreateShared) Fail("Type '" + actual.FullName() + "' cannot be created.");
    auto object = actual.CreateShared();
    if (actual.Kind == ValueKind::Object) {
      if (!j.is_object()) Mismatch(j, actual);
      Members(j, actual, object.get());
    } else {
      Value(j, actual, object.get());
    }
    return object;
  }

  // Any passes a null declared type, and gets null back when there is no hint, so it has to test
  // the result. Pointer passes the declared type and gets that back instead.
  const TypeDescriptor* Hinted(const json& j, const TypeDescriptor* declared) {
    if (!j.is_object()) return declared;
    auto hint = j.find(TypeHintMember);
    if (hint == j.end()) return declared;
    if (!hint->is_string()) Fail("A type hint must be text.");
    const auto& name = hint->get_ref<const std::string&>();
    const TypeDescriptor* actual = detail::KnownTypeSet(known_).ByName(
        declared, name, [](const TypeDescriptor& d) { return d.JsonTypeHint(); });
    if (!actual) Fail("The type '" + name + "' is not expected here; add it to the known types.");
    return actual;
  }

  void Pointer(const json& j, const TypeDescriptor& type, void* v) {
    if (j.is_null()) return;
    const TypeDescriptor& declared = type.Element();
    const TypeDescriptor* actual = Hinted(j, &declared);
    auto object = Create(j, *actual);
    // A shared_ptr<void> carries no static type, and a base part can lie at another address than
    // the whole object, so the conversion must go through the descriptor's Upcast. It relies on
    // ByName accepting only the declared type or one derived from it.
    if (actual != &declared) object = actual->FindBase(declared.Type)->Upcast(std::move(object));
    type.PointerAssign(v, std::move(object));
  }

  void Any(const json& j, void* v) {
    auto& box = *static_cast<std::any*>(v);
    switch (j.type()) {
      case json::value_t::null:
        box.reset();
        return;
      case json::value_t::boolean:
        box = j.get<bool>();
        return;
      case json::value_t::number_integer:
        box = j.get<std::int64_t>();
        return;
      case json::value_t::number_unsigned: {
        auto n = j.get<std::uint64_t>();
        // Non-negative numbers arrive here, so 5 is boxed as std::int64_t to match the type that
        // -5 gets above. From 9223372036854775808 upwards the value no longer fits and stays
        // std::uint64_t.
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          box = static_cast<std::int64_t>(n);
        else
          box = n;
        return;
      }
      case json::value_t::number_float:
        box = j.get<double>();
        return;
      case json::value_t::string:
        box = j.get<std::string>();
        return;
      case json::value_t::object: {
        const TypeDescriptor* actual = Hinted(j, nullptr);
        if (!actual) Fail("An object-typed member holds an object without a type hint.");
        if (!actual->ToAny)
          Fail("Type '" + actual->FullName() + "' cannot be held in an object-typed member.");
        auto object = Create(j, *actual);
        box = actual->ToAny(object.get());
        return;
      }
      default:
        Fail("An object-typed member cannot hold a JSON " + std::string(j.type_name()) + ".");
    }
  }

  void Enter() {
    if (++depth_ > detail::MaxDepth) Fail("The document is nested too deeply.");
  }
  void Leave() { --depth_; }

  // Borrowed from the serializer, so the list must outlive the reader and stay unchanged while it
  // runs.
  const std::vector<const TypeDescriptor*>& known_;
  std::size_t depth_ = 0;
};

}  // namespace

void JsonSerializer::SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                                    const void* value) {
  // The whole text is built before the stream is touched, so a value that cannot be serialized
  // leaves nothing half written.
  JsonWriter writer(knownTypes_);
  writer.Value(type, value);
  const std::string& text = writer.Out();
  stream.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void JsonSerializer::DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type, void* value) {
  // Takes all that is left in the stream, so a stream can carry only one root value. An empty
  // stream, or more than whitespace after the value, fails in json::parse.
  auto bytes = stream.ReadToEnd();
  json document;
  try {
    document = json::parse(bytes.begin(), bytes.end());
  } catch (const json::exception& e) {
    throw SerializationException(std::string("The data is not valid JSON: ") + e.what());
  }
  // The value is filled in place, so an exception here can leave it partly filled. Deserialize<T>
  // discards it in that case, while a caller of this untyped form still holds it.
  try {
    JsonReader(knownTypes_).Value(document, type, value);
  } catch (const json::exception& e) {
    throw SerializationException(std::string("The JSON does not fit the expected type: ") + e.what());
  }
}

}  // namespace tarvolin::foundation::serialization
