// An sRGB colour with alpha, as brushes carry it. The terminal presenter maps it to the nearest
// colour the terminal offers.
#pragma once

#include <cstdint>

namespace tarvolin::platform::ui {

struct Color {
  std::uint8_t A = 0;
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  friend bool operator==(const Color&, const Color&) = default;
  static Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {a, r, g, b}; }
};

}  // namespace tarvolin::platform::ui
