/*
 * Converts bytes to padded Base64 text and back, three bytes to four characters at a time, through
 * a 24-bit group. Encoding looks up 6-bit slices in one table; decoding reverses that by character
 * ranges, so the two must stay in step.
 */
#include "platform/core/Base64.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::platform {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text += {Alphabet[group >> 18], Alphabet[(group >> 12) & 63], Alphabet[(group >> 6) & 63], Alphabet[group & 63]};
  }
  // One leftover byte fills two characters, two fill three; '=' completes the group, so "M"
  // becomes "TQ==".
  if (bytes.size() - i == 1) {
    const std::uint32_t group = bytes[i] << 16;
    text += {Alphabet[group >> 18], Alphabet[(group >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8;
    text += {Alphabet[group >> 18], Alphabet[(group >> 12) & 63], Alphabet[(group >> 6) & 63], '='};
  }
  return text;
}

std::vector<std::uint8_t> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw FormatException("Base64 text must come in groups of four characters.");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the third or fourth place of the final group; elsewhere '=' reaches
      // ValueOf and is rejected.
      if (c == '=' && last && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      // Once padding has begun, only more padding may follow, so "AA=A" throws.
      if (padding > 0 || (values[k] = ValueOf(c)) < 0) throw FormatException("The text is not valid Base64.");
    }
    const std::uint32_t group = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    // Each '=' drops one output byte: "TQ==" yields just 77.
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

}  // namespace tarvolin::platform
