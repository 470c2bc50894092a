// An axis-aligned rectangle in view pixels. The empty rectangle (IsEmpty) contains nothing, not even
// its own corner, and is what a query answers when it has no area to report.
#pragma once

#include <algorithm>
#include <limits>

#include "platform/ui/Point.h"
#include "platform/ui/Size.h"

namespace tarvolin::platform::ui {

struct Rect {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;

  friend bool operator==(const Rect&, const Rect&) = default;

  static Rect Empty() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect{inf, inf, -inf, -inf};
  }
  bool IsEmpty() const { return Width < 0; }
  double Left() const { return X; }
  double Top() const { return Y; }
  double Right() const { return X + Width; }
  double Bottom() const { return Y + Height; }
  bool Contains(Point p) const {
    return !IsEmpty() && p.X >= X && p.Y >= Y && p.X < X + Width && p.Y < Y + Height;
  }
};

}  // namespace tarvolin::platform::ui
