/*
 * Works out the type and array names that descriptors carry.
 */
#include "foundation/serialization/detail/BuildDescriptor.h"

namespace tarvolin::foundation::serialization::detail {

// Template arguments go first, so "a::Box<b::Item>" gives "Box"; searching for "::" first would
// find the one inside the brackets.
std::string ShortTypeName(const std::string& qualified) {
  std::string name = qualified.substr(0, qualified.find('<'));
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string ArrayNameOf(const TypeDescriptor& element) { return "ArrayOf" + element.Name; }

}  // namespace tarvolin::foundation::serialization::detail
