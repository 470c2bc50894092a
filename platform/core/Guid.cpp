/*
 * Creates, parses and prints 16-byte identifiers. Text and bytes run in the same order, so Parse
 * and ToString mirror each other and differ only in letter case.
 */
#include "platform/core/Guid.h"
#include "platform/core/HexDigit.h"

#include <mutex>
#include <random>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform {

namespace {
// Positions in the 36-character text, where the groups of 8, 4, 4, 4 and 12 digits meet.
constexpr bool IsHyphenAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Guid Guid::NewGuid() {
  // The engine is shared and changes state on each draw, so both draws happen under the lock.
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::array<std::uint8_t, 16> bytes{};
  {
    std::lock_guard lock(mutex);
    const std::uint64_t high = engine();
    const std::uint64_t low = engine();
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<std::uint8_t>(high >> (8 * i));
      bytes[8 + i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
  }
  // Keeps the low four random bits: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(bytes);
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t out = 0;
  for (std::size_t i = 0; i < 36;) {
    if (IsHyphenAt(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = HexDigitValue(text[i]);
    // Every group has an even number of digits, so a pair never straddles a hyphen and i + 1 stays
    // below 36.
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[out++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  return Guid(bytes);
}

Guid Guid::Parse(std::string_view text) {
  if (auto guid = TryParse(text)) return *guid;
  throw FormatException("'" + std::string(text) + "' is not a GUID in its 36-character form.");
}

std::string Guid::ToString() const {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Byte indices, not text positions: four bytes make the first eight digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(Digits[bytes_[i] >> 4]);
    text.push_back(Digits[bytes_[i] & 0x0F]);
  }
  return text;
}

}  // namespace tarvolin::platform
