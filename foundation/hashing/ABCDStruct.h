// The four 32-bit chaining words that carry an MD5 computation from one 64-byte block to the next.
#pragma once

#include <cstdint>

namespace tarvolin::foundation::hashing {

struct ABCDStruct {
  std::uint32_t A = 0;
  std::uint32_t B = 0;
  std::uint32_t C = 0;
  std::uint32_t D = 0;

  /// The chaining state every MD5 message starts from.
  static constexpr ABCDStruct Initial() { return {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}; }
};

}  // namespace tarvolin::foundation::hashing
