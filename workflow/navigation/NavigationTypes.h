// The closed set of types that may appear in the stored navigation history: the entry, the page
// sources and the parameters. Names read back from the history resolve only here, so stored data can
// never name any other type.
#pragma once

#include <string>
#include <typeindex>
#include <vector>

#include "foundation/serialization/TypeDescriptor.h"

namespace tarvolin::workflow {

class NavigationTypes {
 public:
  /// The stored name of a navigation type ("" for a type outside the set).
  static std::string NameOf(std::type_index type);
  /// The type stored under `name`, or null when the name is not a navigation type.
  static const foundation::serialization::TypeDescriptor* Resolve(const std::string& name);
  /// Every navigation type.
  static const std::vector<const foundation::serialization::TypeDescriptor*>& All();
};

}  // namespace tarvolin::workflow
