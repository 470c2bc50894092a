// The object form of the binary format, for IBinarySerializable classes and for classes with a
// declared contract (whose payload is their members in declared order, each in its binary form).
// Non-template so the selector templates need only forward declarations of the writer and reader.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "foundation/serialization/Contract.h"
#include "foundation/serialization/IBinarySerializable.h"
#include "foundation/serialization/TypeTraits.h"

namespace tarvolin::foundation::serialization {
class ObjectBinaryWriter;
class ObjectBinaryReader;
}  // namespace tarvolin::foundation::serialization

namespace tarvolin::foundation::serialization::detail {

/// The full name of the contract every binary object must have, as stored names and messages give it.
inline constexpr const char* BinarySerializableName = "DeriziVazoviz.Core.Serialization.IBinarySerializable";
/// The library identity written after a stored type name.
inline constexpr const char* LibraryIdentity =
    "DeriziVazoviz.Shared, Version=1.0.0.8, Culture=neutral, PublicKeyToken=null";

/// "The type {0} must implement {1} interface."
std::string MustImplementMessage(const std::string& typeName);

/// A class that can take the object form: it writes its own payload or has a declared contract.
template <typename T>
concept BinaryObject = std::is_class_v<T> &&(std::is_base_of_v<IBinarySerializable, T> || HasContract<T>);

template <typename T>
struct IsBinaryObjectPointer : std::false_type {};
template <typename U>
struct IsBinaryObjectPointer<std::shared_ptr<U>> : std::bool_constant<BinaryObject<U>> {};

bool IsBinaryObject(const TypeDescriptor& type);

/// The payload alone.
void WritePayload(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* object);
void ReadPayload(ObjectBinaryReader& reader, const TypeDescriptor& type, void* object);

/// Presence byte 00 for nullptr; else 01 and the payload (with `storeRealType`, the stored type name
/// of `type` between them). `type` is the object's own (run-time) type.
void WriteObjectForm(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* object,
                     bool storeRealType = false);
/// The object form of a shared_ptr of `pointerType`, by the pointee's run-time type.
void WritePointerForm(ObjectBinaryWriter& writer, const TypeDescriptor& pointerType, const void* pointer);
/// Reads the presence byte and, when 1, the payload into an existing object; false after 00.
bool ReadObjectFormInto(ObjectBinaryReader& reader, const TypeDescriptor& type, void* object);
/// Reads the object form into a new object of `declared` (or, with `needReadType`, of the stored type,
/// which must derive from `declared`); nullptr after 00. The result points at the `declared` part.
std::shared_ptr<void> ReadObjectForm(ObjectBinaryReader& reader, const TypeDescriptor& declared,
                                     bool needReadType);

}  // namespace tarvolin::foundation::serialization::detail
