// A copy of a byte array, so that a caller may keep bytes another party will change.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvolin::foundation::files {

class ByteArrayExtension {
 public:
  /// A new array with the same bytes; ArgumentNullException ("array") for a null one.
  static std::vector<std::uint8_t> Clone(const std::vector<std::uint8_t>* array);
};

}  // namespace tarvolin::foundation::files
