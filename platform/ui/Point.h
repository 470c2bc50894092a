// A point in view pixels (device-independent units), as layout, hit testing and transforms use it.
#pragma once

namespace tarvolin::platform::ui {

struct Point {
  double X = 0;
  double Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace tarvolin::platform::ui
