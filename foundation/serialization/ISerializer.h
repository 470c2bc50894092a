// ISerializer: turns one root value into bytes on a stream and back. The JSON, data-contract XML and
// binary implementations share this contract; each walks the value through the type's descriptor
// (Contract.h), so a stored type is described once for all three. Serialize writes one root value;
// Deserialize reads one root value of the type the caller names and raises on data that does not fit.
// Whether the stream stays open afterwards is up to the implementation.
#pragma once

#include "foundation/serialization/Contract.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::serialization {

class ISerializer {
 public:
  virtual ~ISerializer() = default;

  template <typename T>
  void Serialize(platform::io::Stream& stream, const T& storedObj) {
    SerializeValue(stream, DescriptorOf<T>(), &storedObj);
  }

  template <typename T>
  T Deserialize(platform::io::Stream& stream) {
    T value{};
    DeserializeValue(stream, DescriptorOf<T>(), &value);
    return value;
  }

  // The untyped forms behind the templates, for code that holds a descriptor rather than a type.

  /// Writes the value `value` of type `type`.
  virtual void SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type,
                              const void* value) = 0;
  /// Reads one value of type `type` into `value`, which holds a default-constructed value.
  virtual void DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type, void* value) = 0;
};

}  // namespace tarvolin::foundation::serialization
