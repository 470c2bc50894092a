// IBinarySerializable: a class that writes and reads its own fields in the compact binary format.
// Read fills an object made with the default constructor, in the order Write wrote. A class with a
// declared contract needs not implement this: the binary serializer then writes its members in order.
#pragma once

namespace tarvolin::foundation::serialization {

class ObjectBinaryWriter;
class ObjectBinaryReader;

class IBinarySerializable {
 public:
  virtual ~IBinarySerializable() = default;
  virtual void Write(ObjectBinaryWriter& writer) const = 0;
  virtual void Read(ObjectBinaryReader& reader) = 0;
};

}  // namespace tarvolin::foundation::serialization
