// BinarySerializer: one root value in the compact binary format. Serialize writes by the value's
// run-time type: an IBinarySerializable or described object as 01 and its payload, the fifteen
// built-in types as their method selectors write them (byte arrays, char arrays and floats included,
// so that what is written reads back), and fails for anything else: NotSupportedException "The type
// {0} is not supported." for dates and enumerations, NotImplementedException "The type {0} must
// implement {1} interface." for containers; a missing value (empty optional, null pointer) is an
// ArgumentNullException naming "value". Deserialize<T> reads through the method selector of T. The
// stream-taking forms wrap the stream in a writer or reader and close the stream when they finish,
// also when they fail.
#pragma once

#include "foundation/serialization/ISerializer.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"

namespace tarvolin::foundation::serialization {

class BinarySerializer final : public ISerializer {
 public:
  BinarySerializer() = default;

  using ISerializer::Deserialize;
  using ISerializer::Serialize;

  /// Writes `value` by its run-time type to `writer`, which stays open.
  template <typename T>
  void Serialize(ObjectBinaryWriter& writer, const T& value) {
    SerializeTo(writer, DescriptorOf<T>(), &value);
  }
  void SerializeTo(ObjectBinaryWriter& writer, const TypeDescriptor& type, const void* value);

  /// Reads one value of T from `reader`, which stays open.
  template <typename T>
  T Deserialize(ObjectBinaryReader& reader) {
    return SerializationMethodSelector<T>::Instance().ReadValue(reader);
  }
  void DeserializeFrom(ObjectBinaryReader& reader, const TypeDescriptor& type, void* value);

  void SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type, const void* value) override;
  void DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type, void* value) override;
};

}  // namespace tarvolin::foundation::serialization
