// The untyped face of a method selector, so one table can hold the selectors of different types.
#pragma once

namespace tarvolin::foundation::serialization {
class ObjectBinaryWriter;
class ObjectBinaryReader;
}  // namespace tarvolin::foundation::serialization

namespace tarvolin::foundation::serialization::detail {

class MethodSelectorBase {
 public:
  virtual ~MethodSelectorBase() = default;
  virtual void WriteErased(ObjectBinaryWriter& writer, const void* value) const = 0;
  virtual void ReadErased(ObjectBinaryReader& reader, void* value) const = 0;
};

}  // namespace tarvolin::foundation::serialization::detail
