// A 2-D affine transform (the six numbers of a 3x3 matrix whose last column is 0 0 1). Points are row
// vectors: (x, y) maps to (x*M11 + y*M21 + OffsetX, x*M12 + y*M22 + OffsetY); a * b applies a first.
#pragma once

#include <cmath>

#include "platform/ui/Point.h"

namespace tarvolin::platform::ui {

struct Matrix {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, OffsetX = 0, OffsetY = 0;

  friend bool operator==(const Matrix&, const Matrix&) = default;
  static Matrix Identity() { return {}; }
  static Matrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix Scaling(double sx, double sy, double cx = 0, double cy = 0) {
    return {sx, 0, 0, sy, cx - sx * cx, cy - sy * cy};
  }
  static Matrix Rotation(double degrees, double cx = 0, double cy = 0) {
    double r = degrees * 3.14159265358979323846 / 180.0;
    double c = std::cos(r), s = std::sin(r);
    // Snap the common right angles so rotated bounds come out exact.
    if (std::abs(c) < 1e-12) c = 0;
    if (std::abs(s) < 1e-12) s = 0;
    Matrix m{c, s, -s, c, 0, 0};
    return Translation(-cx, -cy) * m * Translation(cx, cy);
  }
  bool IsIdentity() const { return *this == Matrix{}; }

  Point Transform(Point p) const { return {p.X * M11 + p.Y * M21 + OffsetX, p.X * M12 + p.Y * M22 + OffsetY}; }

  friend Matrix operator*(const Matrix& a, const Matrix& b) {
    return {a.M11 * b.M11 + a.M12 * b.M21,
            a.M11 * b.M12 + a.M12 * b.M22,
            a.M21 * b.M11 + a.M22 * b.M21,
            a.M21 * b.M12 + a.M22 * b.M22,
            a.OffsetX * b.M11 + a.OffsetY * b.M21 + b.OffsetX,
            a.OffsetX * b.M12 + a.OffsetY * b.M22 + b.OffsetY};
  }

  bool HasInverse() const { return std::abs(M11 * M22 - M12 * M21) > 1e-15; }
  Matrix Inverse() const {
    double det = M11 * M22 - M12 * M21;
    Matrix inv{M22 / det, -M12 / det, -M21 / det, M11 / det, 0, 0};
    inv.OffsetX = -(OffsetX * inv.M11 + OffsetY * inv.M21);
    inv.OffsetY = -(OffsetX * inv.M12 + OffsetY * inv.M22);
    return inv;
  }
};

}  // namespace tarvolin::platform::ui
