// DataContractXmlSerializer: stored objects as data-contract XML. The root element bears the contract
// name of the root type ("ArrayOfNavigationEntry" for a list of them) in the namespace derived from
// its contract namespace ("http://schemas.datacontract.org/2004/07/" + namespace; lists of built-in
// types use the serialization "Arrays" namespace); members are child elements in declared order; a
// missing value carries i:nil="true" and a value of a known type standing for its declared type
// carries i:type, both of the XML Schema instance namespace. No object references are kept, so a
// cyclic graph is refused. Reading matches members by local name in any order, ignores unknown ones
// and accepts an instance type only for the declared type or a known type. The stream stays open.
// Errors are SerializationException.
#pragma once

#include <vector>

#include "foundation/serialization/ISerializer.h"

namespace tarvolin::foundation::serialization {

class DataContractXmlSerializer final : public ISerializer {
 public:
  DataContractXmlSerializer() = default;

  /// Types that may stand where a base class, a shared_ptr to a base or a std::any is declared. Add to
  /// it before serializing; it is not guarded, so don't change it while another thread serializes.
  std::vector<const TypeDescriptor*>& KnownTypes() noexcept { return knownTypes_; }

  void SerializeValue(platform::io::Stream& stream, const TypeDescriptor& type, const void* value) override;
  void DeserializeValue(platform::io::Stream& stream, const TypeDescriptor& type, void* value) override;

 private:
  std::vector<const TypeDescriptor*> knownTypes_;
};

}  // namespace tarvolin::foundation::serialization
