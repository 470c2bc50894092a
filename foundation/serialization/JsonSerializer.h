// JsonSerializer: stored objects as data-contract JSON, the shape the application's stored files have
// always had: objects with their members under their contract names in declared order, dates as
// "\/Date(ms)\/" ("\/Date(ms+hhmm)\/" for local times), enumerations as numbers, string-keyed maps as
// arrays of {"Key","Value"} objects, and a leading "__type":"Name:#Namespace" member on a value whose
// type differs from the declared one. Reading matches members by name in any order, ignores unknown
// ones, leaves missing ones at their defaults and accepts a type hint only for the declared type or a
// known type. The stream stays open. Errors are SerializationException.
#pragma once

#include <vector>

#include "foundation/serialization/ISerializer.h"

namespace tarvolin::foundation::serialization {

class JsonSerializer final : public ISerializer {
 public:
  JsonSerializer() = default;

  /// Types that may stand where a base class, a shared_ptr to a base or a std::any is declared. Add to
  /// it before serializing; it is not guarded, so don't change it while another thread serializes.
  std::vector<const TypeDescriptor*>& KnownTypes() noexcept { return knownTypes_; }

  void SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type, const void* value) override;
  void DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type, void* value) override;

 private:
  std::vector<const TypeDescriptor*> knownTypes_;
};

}  // namespace tarvolin::foundation::serialization
