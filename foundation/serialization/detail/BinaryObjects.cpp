/*
 * Writes and reads object graphs in the binary format by walking type descriptors. WriteValue and
 * ReadValue choose the form of one value, first by a selector from SelectorStore and then by the
 * descriptor's kind; objects go on to the payload functions, which come back to them for each
 * contract member. Contract members carry no names or tags in the stream, so both sides must make
 * the same choices in the same order. Nesting depth and the chain of open pointers are kept per
 * thread, and guards undo their changes when a scope ends or throws.
 */
#include "foundation/serialization/detail/BinaryObjects.h"

#include <algorithm>
#include <vector>

#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "foundation/serialization/SelectorStore.h"
#include "foundation/serialization/TypeRegistry.h"
#include "foundation/serialization/detail/GraphLimits.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::serialization::detail {

namespace {

using platform::SerializationException;

// Payloads nest through IBinarySerializable::Write calling back into the writer, so the walk state
// lives with the thread rather than in a parameter.
struct WalkState {
  // Counts open payloads, sequences and maps together, for writing and reading alike.
  std::size_t depth = 0;
  // Targets of the pointers now being written, outermost first. Reading does not use it.
  std::vector<const void*> path;
};
thread_local WalkState walk;

class DepthGuard {
 public:
  DepthGuard() {
    // The destructor does not run when a constructor throws, so the count is taken back by hand
    // first. Otherwise each refused graph would leave the thread with less depth for later calls.
    if (++walk.depth > MaxDepth) {
      --walk.depth;
      throw SerializationException("The object graph is nested too deeply for the binary format.");
    }
  }
  ~DepthGuard() { --walk.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Finds cycles by looking for the object among those still being written. An object reached twice
// side by side is no cycle, since its entry is popped after the first visit; it is simply written
// twice.
class PathGuard {
 public:
  explicit PathGuard(const void* object) {
    if (std::find(walk.path.begin(), walk.path.end(), object) != walk.path.end())
      throw SerializationException("The object graph contains a cycle and cannot be serialized.");
    walk.path.push_back(object);
  }
  ~PathGuard() { walk.path.pop_back(); }
  PathGuard(const PathGuard&) = delete;
  PathGuard& operator=(const PathGuard&) = delete;
};

[[noreturn]] void Unsupported(const TypeDescriptor& type) {
  throw platform::NotSupportedException("The type " + platform::TypeNameOf(type.Type) +
                                        " is not supported in a binary payload.");
}

// Decides whether an optional adds a byte of its own. The writer and the reader both ask here, so
// a change to this list changes the stored layout on both sides.
bool HasOwnPresenceByte(const TypeDescriptor& type) {
  return type.Kind == ValueKind::String || type.Kind == ValueKind::Object || type.Kind == ValueKind::Pointer;
}

void WriteValue(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* value);
void ReadValue(ObjectBinaryReader& reader, const TypeDescriptor& type, void* value);

// Counts are stored as signed 32-bit numbers. A larger container is refused before its count is
// written, instead of wrapping to a negative one.
std::int32_t CountOf(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) throw platform::ArgumentOutOfRangeException("value");
  return static_cast<std::int32_t>(size);
}

// Writes one value in the form its type asks for. A selector wins over the switch, and a kind with
// neither a selector nor a case here ends in Unsupported.
void WriteValue(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* value) {
  if (const MethodSelectorBase* selector = SelectorStore::Find(type.Type))
    return selector->WriteErased(writer, value);
  switch (type.Kind) {
    case ValueKind::Optional: {
      const void* inner = type.OptionalValue(value);
      const TypeDescriptor& element = type.Element();
      // Forms that begin with a presence byte of their own use it for "missing" as well.
      if (HasOwnPresenceByte(element)) {
        // The single zero byte stands where the element's own presence byte would be, so a present
        // element needs no extra byte in front of it.
        if (!inner) return writer.Write(false);
        return WriteValue(writer, element, inner);
      }
      writer.Write(inner != nullptr);
      if (inner) WriteValue(writer, element, inner);
      return;
    }
    case ValueKind::DateTime:
      return writer.Write(*static_cast<const platform::DateTime*>(value));
    case ValueKind::Enum: {
      // The number is cut to the width of the underlying type: -1 in a one-byte enum is written as
      // FF, and the signed read in ReadValue turns it back into -1.
      std::int64_t n = type.EnumToNumber(value);
      switch (type.EnumSize) {
        case 1:
          return writer.Write(static_cast<std::uint8_t>(n));
        case 2:
          return writer.Write(static_cast<std::uint16_t>(n));
        case 4:
          return writer.Write(static_cast<std::uint32_t>(n));
        default:
          return writer.Write(static_cast<std::uint64_t>(n));
      }
    }
    case ValueKind::Object:
      return WriteObjectForm(writer, type, value);
    case ValueKind::Pointer:
      return WritePointerForm(writer, type, value);
    case ValueKind::Sequence: {
      // Nested containers such as a vector of vectors do not pass through WritePayload, so they
      // have to count their own depth.
      DepthGuard depth;
      writer.Write(CountOf(type.Count(value)));
      const TypeDescriptor& element = type.Element();
      type.ForEach(value, [&](const void* item) { WriteValue(writer, element, item); });
      return;
    }
    case ValueKind::Map: {
      DepthGuard depth;
      writer.Write(CountOf(type.Count(value)));
      const TypeDescriptor& element = type.Element();
      // Entries follow the container's iteration order. For an unordered_map that order is
      // unspecified, so equal maps may give different bytes.
      type.ForEachEntry(value, [&](const std::string& key, const void* item) {
        writer.Write(key);
        WriteValue(writer, element, item);
      });
      return;
    }
    default:
      Unsupported(type);
  }
}

// Counterpart of WriteValue; value must point at a live object of the described type. Absent
// optionals and null pointers assign nothing and sequences append, so the target is expected to
// start out empty.
void ReadValue(ObjectBinaryReader& reader, const TypeDescriptor& type, void* value) {
  if (const MethodSelectorBase* selector = SelectorStore::Find(type.Type))
    return selector->ReadErased(reader, value);
  switch (type.Kind) {
    case ValueKind::Optional: {
      const TypeDescriptor& element = type.Element();
      if (HasOwnPresenceByte(element)) {
        if (element.Kind == ValueKind::String) {
          // The string has to be read before the optional is touched, because its presence is
          // known only from the result.
          if (auto text = reader.ReadString())
            type.OptionalEmplace(value,
                                 [&](void* slot) { *static_cast<std::string*>(slot) = std::move(*text); });
          return;
        }
        if (element.Kind == ValueKind::Object) {
          // The object's own presence byte says whether the optional holds one.
          if (!reader.ReadBoolean()) return;
          // The presence byte is already consumed, so this goes straight to the payload;
          // ReadObjectFormInto would read a second one.
          type.OptionalEmplace(value, [&](void* slot) { ReadPayload(reader, element, slot); });
          return;
        }
        type.OptionalEmplace(value, [&](void* slot) { ReadValue(reader, element, slot); });
        return;
      }
      if (!reader.ReadBoolean()) return;
      type.OptionalEmplace(value, [&](void* slot) { ReadValue(reader, element, slot); });
      return;
    }
    case ValueKind::DateTime:
      *static_cast<platform::DateTime*>(value) = reader.ReadDateTime();
      return;
    case ValueKind::Enum: {
      std::int64_t n = 0;
      switch (type.EnumSize) {
        case 1:
          n = type.EnumIsUnsigned ? reader.ReadByte() : reader.ReadSByte();
          break;
        case 2:
          n = type.EnumIsUnsigned ? reader.ReadUInt16() : reader.ReadInt16();
          break;
        case 4:
          // The cast makes the whole expression 64 bits wide. Without it the common type would be
          // unsigned 32-bit, and a stored -1 would come back as 4294967295.
          n = type.EnumIsUnsigned ? static_cast<std::int64_t>(reader.ReadUInt32()) : reader.ReadInt32();
          break;
        default:
          // Unsigned 64-bit enums take this path as well: the bits survive the signed read, and
          // EnumFromNumber casts them back to the underlying type.
          n = reader.ReadInt64();
          break;
      }
      return type.EnumFromNumber(value, n);
    }
    case ValueKind::Object:
      ReadObjectFormInto(reader, type, value);
      return;
    case ValueKind::Pointer: {
      // Passing false matches WritePointerForm, which stores no type name; the object is built as
      // the declared type.
      auto object = ReadObjectForm(reader, type.Element(), false);
      if (object) type.PointerAssign(value, std::move(object));
      return;
    }
    case ValueKind::Sequence: {
      DepthGuard depth;
      std::int32_t count = reader.ReadInt32();
      reader.CheckCount(count, "item count");  // every item takes at least one byte
      const TypeDescriptor& element = type.Element();
      for (std::int32_t i = 0; i < count; ++i)
        type.Append(value, [&](void* slot) { ReadValue(reader, element, slot); });
      return;
    }
    case ValueKind::Map: {
      DepthGuard depth;
      std::int32_t count = reader.ReadInt32();
      reader.CheckCount(count, "entry count");
      const TypeDescriptor& element = type.Element();
      for (std::int32_t i = 0; i < count; ++i) {
        auto key = reader.ReadString();
        // The string form can express null, but a map key cannot be null, so such an entry ends
        // the read.
        if (!key) throw platform::FormatException("A map entry has no key.");
        // Insert replaces an existing entry, so when a key is stored twice the later value stays.
        type.Insert(value, std::move(*key), [&](void* slot) { ReadValue(reader, element, slot); });
      }
      return;
    }
    default:
      Unsupported(type);
  }
}

}  // namespace

std::string MustImplementMessage(const std::string& typeName) {
  return "The type " + typeName + " must implement " + BinarySerializableName + " interface.";
}

bool IsBinaryObject(const TypeDescriptor& type) { return type.Kind == ValueKind::Object; }

// A class with its own Write is left to it entirely, even if it also has a contract. Otherwise the
// members go out back to back, so adding, removing or reordering contract members changes the
// layout of stored data.
void WritePayload(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* object) {
  DepthGuard depth;
  if (type.AsConstBinarySerializable) return type.AsConstBinarySerializable(object)->Write(writer);
  for (const auto& member : type.Members) {
    const TypeDescriptor& memberType = member->Type();
    member->Get(object, [&](const void* value) { WriteValue(writer, memberType, value); });
  }
}

// Must take the same branch as WritePayload did. The object already exists; its members are filled
// in place, in contract order.
void ReadPayload(ObjectBinaryReader& reader, const TypeDescriptor& type, void* object) {
  DepthGuard depth;
  if (type.AsBinarySerializable) return type.AsBinarySerializable(object)->Read(reader);
  for (const auto& member : type.Members) {
    const TypeDescriptor& memberType = member->Type();
    member->Set(object, [&](void* value) { ReadValue(reader, memberType, value); });
  }
}

void WriteObjectForm(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* object,
                     bool storeRealType) {
  writer.Write(object != nullptr);
  if (!object) return;
  // The name comes between the presence byte and the payload. It has the shape "Namespace.Name,
  // identity", and ReadObjectForm cuts it at the first comma.
  if (storeRealType) writer.Write(type.FullName() + ", " + LibraryIdentity);
  WritePayload(writer, type, object);
}

void WritePointerForm(ObjectBinaryWriter& writer, const TypeDescriptor& pointerType, const void* pointer) {
  // A placeholder, as type_index has no empty state. PointerTarget replaces it for a non-null
  // pointer, and the null case returns before it is compared.
  std::type_index runtime = typeid(void);
  const void* target = pointerType.PointerTarget(pointer, &runtime);
  if (!target) return writer.Write(false);
  const TypeDescriptor& declared = pointerType.Element();
  // The pointer form stores no type name, so a reader would build the declared type from a derived
  // type's payload and misread everything after it.
  if (runtime != declared.Type)
    throw platform::NotSupportedException("A " + platform::TypeNameOf(runtime) + " cannot be stored where " +
                                          declared.FullName() +
                                          " is declared: the binary form keeps no type.");
  if (!IsBinaryObject(declared)) Unsupported(declared);
  // The target stays on the path until its whole payload is written, so a pointer back to it from
  // further down is caught.
  PathGuard path(target);
  WriteObjectForm(writer, declared, target);
}

// After a zero byte the object keeps the state it had; ReadValue ignores the result and relies on
// that.
bool ReadObjectFormInto(ObjectBinaryReader& reader, const TypeDescriptor& type, void* object) {
  if (!reader.ReadBoolean()) return false;
  ReadPayload(reader, type, object);
  return true;
}

std::shared_ptr<void> ReadObjectForm(ObjectBinaryReader& reader, const TypeDescriptor& declared,
                                     bool needReadType) {
  if (!reader.ReadBoolean()) return nullptr;
  const TypeDescriptor* actual = &declared;
  if (needReadType) {
    auto name = reader.ReadString();
    if (!name) throw SerializationException("A stored object has no type name.");
    // Only the class name decides; the library identity after it is not trusted to pick anything.
    std::string className = name->substr(0, name->find(','));
    actual = TypeRegistry::FindByName(className);
    if (!actual || !IsBinaryObject(*actual))
      throw SerializationException("The stored type '" + className + "' is not a known type.");
    // Checked before anything is created, and it also ensures that the FindBase call below has a
    // base to find.
    if (!actual->IsA(declared.Type))
      throw platform::InvalidCastException("The stored type '" + className + "' is not a " +
                                           declared.FullName() + ".");
  }
  // CreateShared is empty for abstract classes and for those without a default constructor.
  if (!actual->CreateShared)
    throw SerializationException("Type '" + actual->FullName() + "' cannot be created.");
  auto object = actual->CreateShared();
  ReadPayload(reader, *actual, object.get());
  // The payload needs the address of the actual object, so the conversion comes last. A base may
  // sit at another address within the object, and callers treat the untyped result as the declared
  // type.
  if (actual != &declared) object = actual->FindBase(declared.Type)->Upcast(std::move(object));
  return object;
}

}  // namespace tarvolin::foundation::serialization::detail
