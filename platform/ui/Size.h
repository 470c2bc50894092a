// A width and height in view pixels. Infinity stands for "as much as you like" in measuring.
#pragma once

#include <limits>

namespace tarvolin::platform::ui {

struct Size {
  double Width = 0;
  double Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  static constexpr double Infinity = std::numeric_limits<double>::infinity();
};

}  // namespace tarvolin::platform::ui
