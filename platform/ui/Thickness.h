// Margins, paddings and border widths: one length per side, in view pixels.
#pragma once

namespace tarvolin::platform::ui {

struct Thickness {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  Thickness() = default;
  explicit Thickness(double uniform) : Left(uniform), Top(uniform), Right(uniform), Bottom(uniform) {}
  Thickness(double left, double top, double right, double bottom)
      : Left(left), Top(top), Right(right), Bottom(bottom) {}
  friend bool operator==(const Thickness&, const Thickness&) = default;
  double Horizontal() const { return Left + Right; }
  double Vertical() const { return Top + Bottom; }
};

}  // namespace tarvolin::platform::ui
