// Base64 of RFC 4648: the standard alphabet, with padding, without line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::platform {

class Base64 {
 public:
  Base64() = delete;
  static std::string Encode(std::span<const std::uint8_t> bytes);
  /// FormatException for text that is not padded standard Base64.
  static std::vector<std::uint8_t> Decode(std::string_view text);
};

}  // namespace tarvolin::platform
