// SerializationMethodSelector<T>: writes and reads one value of T in the binary format, chosen by T's
// static type. Instance() gives the selector of T: the entry for exactly T in the SelectorStore table
// (fifteen primitive, string and array types), else a BinarySerializableMethodSelector when T is an
// IBinarySerializable or described class (or a shared_ptr to one), else NotSupportedException "The
// type {0} must implement {1} interface." (nothing is kept, so the next request fails alike).
// Enumerations, dates and other types have no selector. Instance() may be called from any thread.
#pragma once

#include "foundation/serialization/detail/MethodSelectorBase.h"

namespace tarvolin::foundation::serialization {

class ObjectBinaryWriter;
class ObjectBinaryReader;

template <typename T>
class SerializationMethodSelector : public detail::MethodSelectorBase {
 public:
  static const SerializationMethodSelector& Instance();

  virtual T ReadValue(ObjectBinaryReader& reader) const = 0;
  virtual void WriteValue(ObjectBinaryWriter& writer, const T& value) const = 0;

  void WriteErased(ObjectBinaryWriter& writer, const void* value) const final {
    WriteValue(writer, *static_cast<const T*>(value));
  }
  void ReadErased(ObjectBinaryReader& reader, void* value) const final {
    *static_cast<T*>(value) = ReadValue(reader);
  }
};

}  // namespace tarvolin::foundation::serialization

#include "foundation/serialization/BinarySerializableMethodSelector.h"
