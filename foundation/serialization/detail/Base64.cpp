/*
 * Turns bytes into padded Base64 text and back. Both directions work on groups of 24 bits held in
 * one integer, three bytes on one side and four six-bit values on the other, with '=' filling up a
 * short last group. Malformed text makes the decoder return nullopt.
 */
#include "foundation/serialization/detail/Base64.h"

namespace tarvolin::foundation::serialization::detail {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of Alphabet: 'a' gives 26 and '0' gives 52. '=' gives -1 too, so the decoder must deal
// with padding before it calls this.
int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes 4D 61 6E split into 19, 22, 5 and 46, which are written as "TWFu".
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += Alphabet[n >> 18];
    out += Alphabet[(n >> 12) & 63];
    out += Alphabet[(n >> 6) & 63];
    out += Alphabet[n & 63];
  }
  // A lone last byte 4D yields 19 and 16, hence "TQ=="; the low bits are filled with zeros.
  if (bytes.size() - i == 1) {
    std::uint32_t n = bytes[i] << 16;
    out += Alphabet[n >> 18];
    out += Alphabet[(n >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += Alphabet[n >> 18];
    out += Alphabet[(n >> 12) & 63];
    out += Alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
  // Whitespace is gone by now, so wrapped text passes this check. Empty text passes too and gives
  // an empty array.
  if (clean.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = clean[i + k];
      // '=' is padding just in the last two places of the last group; in an earlier place it
      // reaches ValueOf and is refused.
      if (c == '=' && i + 4 == clean.size() && k >= 2) {
        v[k] = 0;
        ++padding;
      } else {
        // Data may not follow padding: "TQ=A" stops here.
        if (padding > 0) return std::nullopt;
        v[k] = ValueOf(c);
        if (v[k] < 0) return std::nullopt;
      }
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  }
  return out;
}

}  // namespace tarvolin::foundation::serialization::detail
