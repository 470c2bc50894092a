// Guid: a 128-bit identifier. NewGuid() draws a random (version 4) one; the text form is the usual
// 36 characters, lower-case hexadecimal in groups 8-4-4-4-12 joined by hyphens.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin::platform {

class Guid {
 public:
  /// The empty GUID (all zeros).
  constexpr Guid() = default;
  explicit constexpr Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  /// A new random GUID. Any thread.
  static Guid NewGuid();
  /// Reads the 36-character form (either case); FormatException for anything else.
  static Guid Parse(std::string_view text);
  static std::optional<Guid> TryParse(std::string_view text);

  std::string ToString() const;
  const std::array<std::uint8_t, 16>& Bytes() const noexcept { return bytes_; }
  bool IsEmpty() const noexcept { return *this == Guid(); }

  auto operator<=>(const Guid&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace tarvolin::platform
