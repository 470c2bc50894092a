// Base64 (RFC 4648, with padding) for byte arrays in XML.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::foundation::serialization::detail {

std::string Base64Encode(const std::vector<std::uint8_t>& bytes);
/// nullopt for text that is not base64; whitespace is skipped.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace tarvolin::foundation::serialization::detail
