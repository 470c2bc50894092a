/*
 * Dispatches one root value by its TypeDescriptor: objects take the object form, built-in types
 * the selector found in SelectorStore. SerializeTo and DeserializeFrom work on a writer or reader
 * the caller keeps open, while SerializeValue and DeserializeValue wrap a stream around them and
 * close it. An object is written without a type name, so the reader has to ask for the type that
 * was written.
 */
#include "foundation/serialization/BinarySerializer.h"

#include "foundation/serialization/SelectorStore.h"
#include "foundation/serialization/TypeRegistry.h"
#include "foundation/serialization/detail/BinaryObjects.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::serialization {

void BinarySerializer::SerializeTo(ObjectBinaryWriter& writer, const TypeDescriptor& type,
                                   const void* value) {
  if (value == nullptr) throw platform::ArgumentNullException("value");
  switch (type.Kind) {
    case ValueKind::Pointer: {
      std::type_index runtime = typeid(void);
      const void* target = type.PointerTarget(value, &runtime);
      if (!target) throw platform::ArgumentNullException("value");
      const TypeDescriptor& declared = type.Element();
      // A pointer to a base holding a derived object is written by the derived type's descriptor,
      // which must be in TypeRegistry; an exact match needs no lookup.
      const TypeDescriptor* actual = runtime == declared.Type ? &declared : TypeRegistry::Find(runtime);
      if (!actual)
        throw platform::NotImplementedException(detail::MustImplementMessage(platform::TypeNameOf(runtime)));
      return SerializeTo(writer, *actual, target);
    }
    case ValueKind::Optional: {
      const void* inner = type.OptionalValue(value);
      if (!inner) throw platform::ArgumentNullException("value");
      // The optional leaves no mark of its own: one holding 5 is written just as a plain 5.
      return SerializeTo(writer, type.Element(), inner);
    }
    case ValueKind::Object:
      return detail::WriteObjectForm(writer, type, value);
    // Refused before the selector lookup below, so a selector stored for such a type is not
    // consulted.
    case ValueKind::DateTime:
    case ValueKind::Guid:
    case ValueKind::Enum:
      throw platform::NotSupportedException("The type " + platform::TypeNameOf(type.Type) +
                                            " is not supported.");
    default:
      break;
  }
  if (const detail::MethodSelectorBase* selector = SelectorStore::Find(type.Type))
    return selector->WriteErased(writer, value);
  throw platform::NotImplementedException(detail::MustImplementMessage(platform::TypeNameOf(type.Type)));
}

void BinarySerializer::DeserializeFrom(ObjectBinaryReader& reader, const TypeDescriptor& type, void* value) {
  // Selectors come first here, unlike in SerializeTo, where an Object never reaches them.
  if (const detail::MethodSelectorBase* selector = SelectorStore::Find(type.Type))
    return selector->ReadErased(reader, value);
  if (type.Kind == ValueKind::Object) {
    detail::ReadObjectFormInto(reader, type, value);
    return;
  }
  // A pointer to anything but an object, if it has no selector of its own, ends in the exception
  // below.
  if (type.Kind == ValueKind::Pointer && type.Element().Kind == ValueKind::Object) {
    auto object = detail::ReadObjectForm(reader, type.Element(), false);
    type.PointerAssign(value, std::move(object));
    return;
  }
  throw platform::NotSupportedException(detail::MustImplementMessage(platform::TypeNameOf(type.Type)));
}

void BinarySerializer::SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                                      const void* value) {
  ObjectBinaryWriter writer(stream);
  try {
    SerializeTo(writer, type, value);
  } catch (...) {
    // Close the stream first, so that what the writer still buffers of the half-written value is
    // dropped rather than pushed into it.
    stream.Dispose();
    // An error while closing is swallowed so that the caller gets the original exception.
    try {
      writer.Dispose();
    } catch (...) {
    }
    throw;
  }
  // Outside the try block, so a failure to write out the last buffered bytes reaches the caller.
  writer.Dispose();
}

void BinarySerializer::DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                                        void* value) {
  ObjectBinaryReader reader(stream);
  try {
    DeserializeFrom(reader, type, value);
  } catch (...) {
    reader.Dispose();
    throw;
  }
  reader.Dispose();
}

}  // namespace tarvolin::foundation::serialization
