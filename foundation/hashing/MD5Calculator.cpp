/*
 * Hashes the bytes of the text as they stand, with a fresh MD5Managed for each call so that calls
 * share no state, and spells the digest out in hexadecimal.
 */
#include "foundation/hashing/MD5Calculator.h"

#include "foundation/hashing/MD5Managed.h"

namespace tarvolin::foundation::hashing {

std::string MD5Calculator::GetMD5Hash(std::string_view text) {
  MD5Managed md5;
  const auto digest = md5.ComputeHash(std::vector<std::uint8_t>(text.begin(), text.end()));
  md5.Dispose();
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (auto byte : digest) {
    // High half first: 0x0a becomes "0a", so leading zeros are kept.
    hex.push_back(Digits[byte >> 4]);
    hex.push_back(Digits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace tarvolin::foundation::hashing
