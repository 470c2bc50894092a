/*
 * Copies a byte vector by value after rejecting a null pointer; an empty vector gives an empty
 * copy.
 */
#include "foundation/files/ByteArrayExtension.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

std::vector<std::uint8_t> ByteArrayExtension::Clone(const std::vector<std::uint8_t>* array) {
  if (array == nullptr) throw platform::ArgumentNullException("array");
  return *array;
}

}  // namespace tarvolin::foundation::files
