// Angle conversions between degrees and radians.
#pragma once

#include <numbers>

namespace tarvolin::foundation {

class MathExtensions {
 public:
  static double DegreeToRadian(double angle) { return angle * std::numbers::pi / 180.0; }
  static double RadianToDegree(double angle) { return angle * 57.29577951308232; }
};

}  // namespace tarvolin::foundation
