/*
 * Turns typed values into namespace-qualified XML and back, steered by TypeDescriptor instead of
 * code for each class. SerializeValue builds a pugixml tree through XmlWriter and then saves it
 * through StreamWriter; DeserializeValue parses the stream, checks the root element and lets
 * XmlReader fill the caller's value in place. In both directions Content switches on the
 * descriptor's kind and recurses through members, items and map entries. pugixml does not resolve
 * namespaces, so both sides rely on NamespaceOf and TypeNamespaceOf, and a change to either alters
 * what is written as well as what is accepted.
 */
#include "foundation/serialization/DataContractXmlSerializer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "foundation/serialization/DateTimeForms.h"
#include "foundation/serialization/detail/Fail.h"
#include "foundation/serialization/detail/GraphLimits.h"
#include "foundation/serialization/detail/KnownTypeSet.h"
#include "foundation/serialization/detail/Utf.h"
#include "platform/core/Base64.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::serialization {

namespace {

using platform::SerializationException;

constexpr std::string_view ContractBase = "http://schemas.datacontract.org/2004/07/";
constexpr const char* SerializationNs = "http://schemas.microsoft.com/2003/10/Serialization/";
constexpr const char* ArraysNs = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
constexpr const char* InstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* SchemaNs = "http://www.w3.org/2001/XMLSchema";

using detail::Fail;

// A contract namespace that is already a URI is used as it stands; a plain one such as
// "Shop.Orders" is appended to ContractBase.
std::string ContractNamespace(const std::string& ns) {
  if (ns.find("://") != std::string::npos) return ns;
  return std::string(ContractBase) + ns;
}

// Strips optional and pointer layers, however many are nested. These wrappers have no element of
// their own in the XML, so the choice of a namespace has to look through them.
const TypeDescriptor& Unwrapped(const TypeDescriptor& type) {
  if (type.Kind == ValueKind::Optional || type.Kind == ValueKind::Pointer) return Unwrapped(type.Element());
  return type;
}

/// The namespace of the element that holds a value of `type` at the root or as a list item.
std::string NamespaceOf(const TypeDescriptor& type) {
  switch (type.Kind) {
    case ValueKind::Object:
    case ValueKind::Enum:
      return ContractNamespace(type.Namespace);
    case ValueKind::Optional:
    case ValueKind::Pointer:
      return NamespaceOf(type.Element());
    case ValueKind::Sequence: {
      // A list of contract objects or enums takes the namespace of its item type; a list of
      // scalars or of lists takes the Arrays namespace. Unwrapping first puts a list of
      // shared_ptr<T> in the same namespace as a list of T.
      const TypeDescriptor& item = Unwrapped(type.Element());
      return item.Kind == ValueKind::Object || item.Kind == ValueKind::Enum ? NamespaceOf(item) : ArraysNs;
    }
    case ValueKind::Map:
    case ValueKind::Chars:
      return ArraysNs;
    default:
      return SerializationNs;
  }
}

/// The namespace an instance-type attribute names `type` in.
std::string TypeNamespaceOf(const TypeDescriptor& type) {
  switch (type.Kind) {
    case ValueKind::Object:
    case ValueKind::Enum:
    case ValueKind::Sequence:
    case ValueKind::Map:
    case ValueKind::Chars:
      return NamespaceOf(type);
    // XML Schema has no type for a single char or a GUID, so these two are named in the
    // serialization namespace. A 32-bit integer is named in the schema namespace here, although
    // NamespaceOf puts its root element in the serialization one.
    case ValueKind::Char:
    case ValueKind::Guid:
      return SerializationNs;
    default:
      return SchemaNs;
  }
}

// Tells which types the writer lets into a std::any without looking in the known types. Containers
// count as built-in whatever they hold; items that are pointers or std::any still get their own
// check when Content reaches them.
bool IsBuiltIn(const TypeDescriptor& type) {
  switch (type.Kind) {
    case ValueKind::Object:
    case ValueKind::Enum:
    case ValueKind::Optional:
    case ValueKind::Pointer:
    case ValueKind::Any:
      return false;
    default:
      return true;
  }
}

template <typename N>
std::string NumberText(N value) {
  // Forty characters hold the longest 64-bit integer (20 with its sign) and the shortest
  // round-trip form of a double, so the error code needs no test. to_chars ignores the locale and
  // prints 8-bit types as numbers, where a stream would print characters.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <typename F>
std::string FloatText(F value) {
  // These are XML Schema's spellings; to_chars would give "nan" and "inf". XmlReader::Floating
  // reads the same three words back.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return NumberText(value);
}

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// An empty prefix is a valid answer: Resolve then looks for the default xmlns declaration.
std::string_view PrefixOf(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

// ------------------------------------------------------------------------------------------------
// Writing

class XmlWriter {
 public:
  explicit XmlWriter(const std::vector<const TypeDescriptor*>& known) : known_(known) {}

  // Fills `node`, which the caller has already created, with the value at `v`. `ns` is the default
  // namespace in force at `node`; Child needs it to decide whether a new xmlns is due. `v` must
  // point to the very C++ type that `type.Kind` stands for, as the casts check nothing.
  void Content(pugi::xml_node node, const std::string& ns, const TypeDescriptor& type, const void* v) {
    switch (type.Kind) {
      case ValueKind::Boolean:
        Text(node, *static_cast<const bool*>(v) ? "true" : "false");
        break;
      case ValueKind::SByte:
        Text(node, NumberText(*static_cast<const std::int8_t*>(v)));
        break;
      case ValueKind::Byte:
        Text(node, NumberText(*static_cast<const std::uint8_t*>(v)));
        break;
      case ValueKind::Int16:
        Text(node, NumberText(*static_cast<const std::int16_t*>(v)));
        break;
      case ValueKind::UInt16:
        Text(node, NumberText(*static_cast<const std::uint16_t*>(v)));
        break;
      case ValueKind::Int32:
        Text(node, NumberText(*static_cast<const std::int32_t*>(v)));
        break;
      case ValueKind::UInt32:
        Text(node, NumberText(*static_cast<const std::uint32_t*>(v)));
        break;
      case ValueKind::Int64:
        Text(node, NumberText(*static_cast<const std::int64_t*>(v)));
        break;
      case ValueKind::UInt64:
        Text(node, NumberText(*static_cast<const std::uint64_t*>(v)));
        break;
      case ValueKind::Single:
        Text(node, FloatText(*static_cast<const float*>(v)));
        break;
      case ValueKind::Double:
        Text(node, FloatText(*static_cast<const double*>(v)));
        break;
      case ValueKind::Char:
        // A char is written as the number of its UTF-16 code unit, so 'A' becomes 65. This also
        // carries control characters that XML text cannot hold.
        Text(node, NumberText(static_cast<int>(*static_cast<const char16_t*>(v))));
        break;
      case ValueKind::String:
        Text(node, detail::SanitizeUtf8(*static_cast<const std::string*>(v)));
        break;
      case ValueKind::Bytes:
        Text(node, platform::Base64::Encode(*static_cast<const std::vector<std::uint8_t>*>(v)));
        break;
      case ValueKind::Chars:
        for (char16_t c : *static_cast<const std::vector<char16_t>*>(v))
          Text(Child(node, "char", ArraysNs, ns), NumberText(static_cast<int>(c)));
        break;
      case ValueKind::DateTime:
        Text(node, FormatIsoDate(*static_cast<const platform::DateTime*>(v)));
        break;
      case ValueKind::Guid:
        Text(node, static_cast<const platform::Guid*>(v)->ToString());
        break;
      case ValueKind::Enum:
        Text(node, EnumText(type, v));
        break;
      case ValueKind::Optional: {
        // An optional adds no element: its value goes straight into `node`, and an empty one marks
        // that same node nil.
        const void* inner = type.OptionalValue(v);
        if (inner)
          Content(node, ns, type.Element(), inner);
        else
          Nil(node);
        break;
      }
      case ValueKind::Sequence: {
        Enter();
        // Items are in the namespace of the list type, which can differ from that of the element
        // around them. A list of strings inside a contract object therefore puts an xmlns on each
        // item, while at the root the list's own element has declared it already.
        std::string itemNs = NamespaceOf(type);
        const TypeDescriptor& item = type.Element();
        type.ForEach(
            v, [&](const void* value) { Content(Child(node, item.Name, itemNs, ns), itemNs, item, value); });
        Leave();
        break;
      }
      case ValueKind::Map: {
        Enter();
        const TypeDescriptor& item = type.Element();
        // With values whose type is named "int" the entry is called KeyValueOfstringint. Key and
        // Value share the entry's Arrays namespace, so they need no xmlns of their own.
        std::string entryName = "KeyValueOfstring" + item.Name;
        type.ForEachEntry(v, [&](const std::string& key, const void* value) {
          auto entry = Child(node, entryName, ArraysNs, ns);
          Text(Child(entry, "Key", ArraysNs, ArraysNs), detail::SanitizeUtf8(key));
          Content(Child(entry, "Value", ArraysNs, ArraysNs), ArraysNs, item, value);
        });
        Leave();
        break;
      }
      case ValueKind::Object:
        Members(node, ns, type, v);
        break;
      case ValueKind::Pointer:
        Pointer(node, ns, type, v);
        break;
      case ValueKind::Any:
        Any(node, ns, v);
        break;
    }
  }

 private:
  static void Text(pugi::xml_node node, const std::string& text) { node.text().set(text.c_str()); }
  static void Nil(pugi::xml_node node) { node.append_attribute("i:nil") = "true"; }

  // pugixml treats xmlns as a plain attribute, so the writer tracks the scope itself. An element
  // without a prefix inherits the default namespace of its parent, so a declaration is written
  // only where the two differ.
  static pugi::xml_node Child(pugi::xml_node parent, const std::string& name, const std::string& ns,
                              const std::string& parentNs) {
    auto node = parent.append_child(name.c_str());
    if (ns != parentNs) node.append_attribute("xmlns") = ns.c_str();
    return node;
  }

  // The "t" prefix is declared on the very element that uses it, so nested values can bind it to
  // other namespaces without a clash.
  static void TypeAttribute(pugi::xml_node node, const TypeDescriptor& type) {
    node.append_attribute("xmlns:t") = TypeNamespaceOf(type).c_str();
    node.append_attribute("i:type") = ("t:" + type.Name).c_str();
  }

  static std::string EnumText(const TypeDescriptor& type, const void* v) {
    std::int64_t number = type.EnumToNumber(v);
    // The first name with a matching number wins. A number without a name, such as 3 where only 1
    // and 2 are listed, is written as digits, which XmlReader::Enum accepts.
    for (const auto& [value, name] : type.EnumNames)
      if (value == number) return name;
    return NumberText(number);
  }

  void Members(pugi::xml_node node, const std::string& ns, const TypeDescriptor& type, const void* v) {
    Enter();
    // Members take the namespace of the type being written, not that of the element around them. A
    // derived type from another namespace thus changes the xmlns of its children but not of its
    // own element.
    std::string objectNs = NamespaceOf(type);
    for (const auto& member : type.Members) {
      auto child = Child(node, member->Name(), objectNs, ns);
      const TypeDescriptor& memberType = member->Type();
      member->Get(v, [&](const void* value) { Content(child, objectNs, memberType, value); });
    }
    Leave();
  }

  // PointerTarget reports both the object's address and its runtime type. ByType has to accept
  // that type in place of the declared one, and i:type records it so that the reader can create
  // the same type. The object is then written into the same element, without a wrapper.
  void Pointer(pugi::xml_node node, const std::string& ns, const TypeDescriptor& type, const void* v) {
    std::type_index runtime = typeid(void);
    const void* target = type.PointerTarget(v, &runtime);
    if (!target) return Nil(node);
    const TypeDescriptor& declared = type.Element();
    const TypeDescriptor* actual = detail::KnownTypeSet(known_).ByType(&declared, runtime);
    if (!actual)
      Fail("Type '" + platform::TypeNameOf(runtime) + "' is not expected where '" + declared.FullName() +
           "' is declared; add it to the known types.");
    // path_ holds only the targets being written at this moment. An object shared by two siblings
    // is therefore written twice, and only one reached again from inside itself is refused: with A
    // pointing to B and B to A, the path is A, B when A turns up again. The pop below keeps later
    // siblings from looking like a cycle.
    for (const void* open : path_)
      if (open == target) Fail("The object graph contains a cycle and cannot be serialized.");
    path_.push_back(target);
    if (actual != &declared) TypeAttribute(node, *actual);
    Content(node, ns, *actual, target);
    path_.pop_back();
  }

  void Any(pugi::xml_node node, const std::string& ns, const void* v) {
    const auto& box = *static_cast<const std::any*>(v);
    if (!box.has_value()) return Nil(node);
    const TypeDescriptor* actual = TypeRegistry::Find(box.type());
    // Being registered is enough for a built-in type. An object or enum must also be found through
    // the known types, which is where the reader will look it up.
    if (actual && !IsBuiltIn(*actual)) actual = detail::KnownTypeSet(known_).ByType(nullptr, box.type());
    if (!actual || !actual->FromAny)
      Fail("Type '" + platform::TypeNameOf(box.type()) +
           "' is not expected in an object-typed member; add it to the "
           "known types.");
    // Written even for a string, as there is no declared type to fall back on; without it the
    // reader would take a number for plain text.
    TypeAttribute(node, *actual);
    Content(node, ns, *actual, actual->FromAny(box));
  }

  // Bounds the recursion, so that very deep data ends in an exception. Lists, maps and objects
  // count as levels; optionals and pointers add none themselves. A failure skips Leave, so a
  // writer cannot be used again after one.
  void Enter() {
    if (++depth_ > detail::MaxDepth) Fail("The object graph is nested too deeply to be serialized.");
  }
  void Leave() { --depth_; }

  const std::vector<const TypeDescriptor*>& known_;
  std::vector<const void*> path_;
  std::size_t depth_ = 0;
};

// ------------------------------------------------------------------------------------------------
// Reading

const TypeDescriptor* BuiltInByName(std::string_view ns, std::string_view name) {
  // These are the types a std::any can name without an entry in the known types. The list is built
  // on the first call and then reused. Name and namespace must both match, so a contract type that
  // shares a built-in's name is not mistaken for it.
  static const std::vector<const TypeDescriptor*> builtIns = {TypeOf<bool>(),
                                                              TypeOf<std::int8_t>(),
                                                              TypeOf<std::uint8_t>(),
                                                              TypeOf<std::int16_t>(),
                                                              TypeOf<std::uint16_t>(),
                                                              TypeOf<std::int32_t>(),
                                                              TypeOf<std::uint32_t>(),
                                                              TypeOf<std::int64_t>(),
                                                              TypeOf<std::uint64_t>(),
                                                              TypeOf<float>(),
                                                              TypeOf<double>(),
                                                              TypeOf<char16_t>(),
                                                              TypeOf<std::string>(),
                                                              TypeOf<std::vector<std::uint8_t>>(),
                                                              TypeOf<platform::DateTime>(),
                                                              TypeOf<platform::Guid>()};
  for (const TypeDescriptor* type : builtIns)
    if (type->Name == name && TypeNamespaceOf(*type) == ns) return type;
  return nullptr;
}

class XmlReader {
 public:
  explicit XmlReader(const std::vector<const TypeDescriptor*>& known) : known_(known) {}

  // Climbs from `node` towards the root until it meets a declaration of the prefix; the nearest
  // one wins, as XML namespaces require. An undeclared prefix yields an empty string.
  static std::string Resolve(pugi::xml_node node, std::string_view prefix) {
    std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (; node; node = node.parent())
      if (auto a = node.attribute(attribute.c_str())) return a.value();
    return {};
  }

  static std::string NamespaceOfNode(pugi::xml_node node) { return Resolve(node, PrefixOf(node.name())); }

  // Reads `node` into the existing object at `v`, kind by kind as the writer wrote it. Lists, maps
  // and char arrays are added to without being cleared first, so pass a fresh object unless that
  // is wanted.
  void Content(pugi::xml_node node, const TypeDescriptor& type, void* v) {
    // Tested before the kind, so the content and instance type of a nil element are not looked at.
    // Kinds that can be empty keep what `v` held before, a std::any is reset, and a number,
    // boolean, char, date, GUID or enum fails.
    if (IsNil(node)) {
      switch (type.Kind) {
        case ValueKind::Optional:
        case ValueKind::Pointer:
        case ValueKind::String:
        case ValueKind::Object:
        case ValueKind::Sequence:
        case ValueKind::Map:
        case ValueKind::Bytes:
        case ValueKind::Chars:
          return;
        case ValueKind::Any:
          static_cast<std::any*>(v)->reset();
          return;
        default:
          Fail("Element '" + std::string(node.name()) + "' is nil but must hold a value.");
      }
    }
    switch (type.Kind) {
      case ValueKind::Boolean: {
        std::string text = TextOf(node);
        if (text == "true" || text == "1")
          *static_cast<bool*>(v) = true;
        else if (text == "false" || text == "0")
          *static_cast<bool*>(v) = false;
        else
          Fail("'" + text + "' is not a boolean.");
        break;
      }
      case ValueKind::SByte:
        Integer<std::int8_t>(node, v);
        break;
      case ValueKind::Byte:
        Integer<std::uint8_t>(node, v);
        break;
      case ValueKind::Int16:
        Integer<std::int16_t>(node, v);
        break;
      case ValueKind::UInt16:
        Integer<std::uint16_t>(node, v);
        break;
      case ValueKind::Int32:
        Integer<std::int32_t>(node, v);
        break;
      case ValueKind::UInt32:
        Integer<std::uint32_t>(node, v);
        break;
      case ValueKind::Int64:
        Integer<std::int64_t>(node, v);
        break;
      case ValueKind::UInt64:
        Integer<std::uint64_t>(node, v);
        break;
      case ValueKind::Single:
        *static_cast<float*>(v) = static_cast<float>(Floating(TextOf(node)));
        break;
      case ValueKind::Double:
        *static_cast<double*>(v) = Floating(TextOf(node));
        break;
      case ValueKind::Char: {
        std::uint16_t unit = 0;
        // Reading through a 16-bit integer turns 65 into 'A' and refuses 65536, which no single
        // code unit can hold.
        Integer<std::uint16_t>(node, &unit);
        *static_cast<char16_t*>(v) = static_cast<char16_t>(unit);
        break;
      }
      case ValueKind::String:
        *static_cast<std::string*>(v) = TextOf(node);
        break;
      case ValueKind::Bytes: {
        std::string text;
        for (char c : TextOf(node))  // line breaks and indentation may sit between the groups
          if (c != ' ' && c != '\n' && c != '\r' && c != '\t') text += c;
        try {
          *static_cast<std::vector<std::uint8_t>*>(v) = platform::Base64::Decode(text);
        } catch (const platform::FormatException&) {
          Fail("Element '" + std::string(node.name()) + "' does not hold base64 data.");
        }
        break;
      }
      case ValueKind::Chars: {
        auto& chars = *static_cast<std::vector<char16_t>*>(v);
        for (auto child : node.children()) {
          if (child.type() != pugi::node_element) continue;
          std::uint16_t unit = 0;
          Integer<std::uint16_t>(child, &unit);
          chars.push_back(static_cast<char16_t>(unit));
        }
        break;
      }
      case ValueKind::DateTime: {
        auto date = ParseIsoDate(TextOf(node));
        if (!date) Fail("'" + TextOf(node) + "' is not a valid date.");
        *static_cast<platform::DateTime*>(v) = *date;
        break;
      }
      case ValueKind::Guid: {
        auto guid = platform::Guid::TryParse(TextOf(node));
        if (!guid) Fail("'" + TextOf(node) + "' is not a GUID.");
        *static_cast<platform::Guid*>(v) = *guid;
        break;
      }
      case ValueKind::Enum:
        Enum(node, type, v);
        break;
      case ValueKind::Optional:
        // The same node is read again as the inner type, since the writer gave the optional no
        // element of its own. An empty optional does not get this far, as the nil test has already
        // returned.
        type.OptionalEmplace(v, [&](void* inner) { Content(node, type.Element(), inner); });
        break;
      case ValueKind::Sequence: {
        Enter();
        const TypeDescriptor& item = type.Element();
        // Each child element becomes one item, whatever its name; whitespace and other nodes are
        // skipped.
        for (auto child : node.children())
          if (child.type() == pugi::node_element)
            type.Append(v, [&](void* slot) { Content(child, item, slot); });
        Leave();
        break;
      }
      case ValueKind::Map: {
        Enter();
        const TypeDescriptor& item = type.Element();
        for (auto entry : node.children()) {
          if (entry.type() != pugi::node_element) continue;
          // Key and Value may come in either order, so both are collected before the insert. An
          // entry without a Value still inserts its key and leaves the slot as Insert made it.
          pugi::xml_node key, value;
          for (auto part : entry.children()) {
            if (part.type() != pugi::node_element) continue;
            if (LocalName(part.name()) == "Key") key = part;
            if (LocalName(part.name()) == "Value") value = part;
          }
          if (!key) Fail("A map entry has no key.");
          type.Insert(v, TextOf(key), [&](void* slot) {
            if (value) Content(value, item, slot);
          });
        }
        Leave();
        break;
      }
      case ValueKind::Object: {
        // `v` is storage for the declared type itself, so a derived type named by the attribute
        // has no room there. Only a pointer or a std::any can take another type.
        const TypeDescriptor* actual = InstanceType(node, &type);
        if (actual != &type)
          Fail("Element '" + std::string(node.name()) + "' names another type than '" + type.FullName() +
               "'.");
        Members(node, type, v);
        break;
      }
      case ValueKind::Pointer: {
        const TypeDescriptor& declared = type.Element();
        const TypeDescriptor* actual = InstanceType(node, &declared);
        // Create returns an untyped pointer to the actual object. Its base part can sit at another
        // address, so Upcast must convert the pointer before PointerAssign takes it as the
        // declared type.
        auto object = Create(node, *actual);
        if (actual != &declared) object = actual->FindBase(declared.Type)->Upcast(std::move(object));
        type.PointerAssign(v, std::move(object));
        break;
      }
      case ValueKind::Any: {
        auto& box = *static_cast<std::any*>(v);
        const TypeDescriptor* actual = InstanceType(node, nullptr);
        if (!actual) {
          // Without an instance type nothing tells what the value was, so its text is kept as a
          // std::string.
          box = TextOf(node);
          break;
        }
        if (!actual->ToAny)
          Fail("Type '" + actual->FullName() + "' cannot be held in an object-typed member.");
        auto object = Create(node, *actual);
        box = actual->ToAny(object.get());
        break;
      }
    }
  }

 private:
  // Matches by local name and resolved namespace, so a document may use "xsi" or another prefix
  // for what the writer calls "i". An attribute without a prefix is in no namespace and cannot
  // match.
  static pugi::xml_attribute InstanceAttribute(pugi::xml_node node, std::string_view local) {
    for (auto attribute : node.attributes()) {
      std::string_view name = attribute.name();
      auto colon = name.find(':');
      if (colon == std::string_view::npos || name.substr(colon + 1) != local) continue;
      // An attribute such as xmlns:type declares a prefix that happens to be called "type"; it
      // names no instance type.
      if (name.substr(0, colon) == "xmlns") continue;
      if (Resolve(node, name.substr(0, colon)) == InstanceNs) return attribute;
    }
    return {};
  }

  static bool IsNil(pugi::xml_node node) {
    auto nil = InstanceAttribute(node, "nil");
    return nil && (std::string_view(nil.value()) == "true" || std::string_view(nil.value()) == "1");
  }

  static std::string TextOf(pugi::xml_node node) {
    // A CDATA section or a comment can split the text into several nodes, so the pieces are
    // joined. Child elements and their content are left out.
    std::string text;
    for (auto child : node.children())
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
  }

  template <typename I>
  static void Integer(pugi::xml_node node, void* v) {
    std::string text = TextOf(node);
    I value{};
    // from_chars takes no leading blanks or plus sign and reports overflow, so 300 is refused for
    // an 8-bit type. Comparing `end` refuses trailing characters, as in "12a". The target is
    // written only once these checks pass.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      Fail("'" + text + "' is not a valid number for element '" + std::string(node.name()) + "'.");
    *static_cast<I*>(v) = value;
  }

  static double Floating(const std::string& text) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "INF") return std::numeric_limits<double>::infinity();
    if (text == "-INF") return -std::numeric_limits<double>::infinity();
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      Fail("'" + text + "' is not a number.");
    return value;
  }

  static void Enum(pugi::xml_node node, const TypeDescriptor& type, void* v) {
    std::string text = TextOf(node);
    for (const auto& [number, name] : type.EnumNames)
      if (name == text) return type.EnumFromNumber(v, number);
    // Digits are the form EnumText uses for a number without a name, so the number is not compared
    // with the listed ones.
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      Fail("'" + text + "' is not a value of '" + type.FullName() + "'.");
    type.EnumFromNumber(v, number);
  }

  /// The type named by the element's instance-type attribute, `declared` when it has none; nullptr
  /// only for an object-typed member (`declared` nullptr) without one.
  const TypeDescriptor* InstanceType(pugi::xml_node node, const TypeDescriptor* declared) {
    auto attribute = InstanceAttribute(node, "type");
    if (!attribute) return declared;
    std::string_view qualified = attribute.value();
    // The attribute's value is itself a qualified name, such as "t:Circle". Its prefix is resolved
    // from this element outwards, and without a prefix the default namespace applies.
    std::string ns = Resolve(node, PrefixOf(qualified));
    std::string_view name = LocalName(attribute.value());
    if (declared && declared->Name == name && TypeNamespaceOf(*declared) == ns) return declared;
    // Built-in types are considered only for a std::any; with a declared type, other names must be
    // found through the known types.
    if (!declared)
      if (const TypeDescriptor* builtIn = BuiltInByName(ns, name)) return builtIn;
    // The newline cannot occur in an XML name, so it keeps namespace and name apart. The lambda
    // must build its keys in the same form, or nothing would match.
    std::string key = ns + "\n" + std::string(name);
    const TypeDescriptor* actual = detail::KnownTypeSet(known_).ByName(
        declared, key, [](const TypeDescriptor& d) { return TypeNamespaceOf(d) + "\n" + d.Name; });
    if (!actual)
      Fail("The type '" + std::string(name) + "' from namespace '" + ns + "' is not expected here.");
    return actual;
  }

  std::shared_ptr<void> Create(pugi::xml_node node, const TypeDescriptor& actual) {
    if (!actual.CreateShared) Fail("Type '" + actual.FullName() + "' cannot be created.");
    auto object = actual.CreateShared();
    // The caller has already settled the instance type, so an object goes straight to its members;
    // Content would resolve the attribute again.
    if (actual.Kind == ValueKind::Object)
      Members(node, actual, object.get());
    else
      Content(node, actual, object.get());
    return object;
  }

  void Members(pugi::xml_node node, const TypeDescriptor& type, void* v) {
    Enter();
    for (auto child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      // An element that appears twice sets its member twice, and a member without an element keeps
      // the value it had.
      std::string_view local = LocalName(child.name());
      for (const auto& member : type.Members) {
        if (member->Name() != local) continue;
        const TypeDescriptor& memberType = member->Type();
        member->Set(v, [&](void* slot) { Content(child, memberType, slot); });
        break;
      }
    }
    Leave();
  }

  // Counts the same levels as the writer against the same limit, so a document the writer could
  // produce is not refused for its depth.
  void Enter() {
    if (++depth_ > detail::MaxDepth) Fail("The document is nested too deeply.");
  }
  void Leave() { --depth_; }

  const std::vector<const TypeDescriptor*>& known_;
  std::size_t depth_ = 0;
};

// Lets pugixml save into a platform stream. It borrows the stream and does not close it; save may
// call write several times with successive pieces.
class StreamWriter final : public pugi::xml_writer {
 public:
  explicit StreamWriter(platform::io::Stream& stream) : stream_(stream) {}
  void write(const void* data, size_t size) override {
    stream_.Write(static_cast<const std::uint8_t*>(data), size);
  }

 private:
  platform::io::Stream& stream_;
};

}  // namespace

void DataContractXmlSerializer::SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                                               const void* value) {
  pugi::xml_document document;
  std::string ns = NamespaceOf(type);
  auto root = document.append_child(type.Name.c_str());
  // Declared once here, as Nil and TypeAttribute use the "i" prefix at every depth below. The
  // default namespace that follows must be the `ns` passed to Content, or Child would leave out
  // declarations that are needed.
  root.append_attribute("xmlns:i") = InstanceNs;
  root.append_attribute("xmlns") = ns.c_str();
  XmlWriter(knownTypes_).Content(root, ns, type, value);
  // The whole document is built before the first byte goes out, so a failure writes nothing.
  StreamWriter out(stream);
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

void DataContractXmlSerializer::DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                                                 void* value) {
  auto bytes = stream.ReadToEnd();
  pugi::xml_document document;
  // parse_ws_pcdata_single keeps whitespace that is the sole content of an element, so a string of
  // one blank survives, while the indentation between elements is still dropped.
  auto result = document.load_buffer(bytes.data(), bytes.size(),
                                     pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!result) Fail(std::string("The data is not valid XML: ") + result.description());
  auto root = document.document_element();
  std::string ns = NamespaceOf(type);
  // A root with a prefix is accepted as long as it resolves to the right namespace. The check
  // belongs here because Content does not compare the name of the element it is given.
  if (LocalName(root.name()) != type.Name || XmlReader::NamespaceOfNode(root) != ns)
    Fail("Expecting element '" + type.Name + "' from namespace '" + ns + "', found '" + root.name() + "'.");
  // The value is filled in place, so a failure part-way can leave some of its members already set.
  XmlReader(knownTypes_).Content(root, type, value);
}

}  // namespace tarvolin::foundation::serialization
