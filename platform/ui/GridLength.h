// The size of a grid row or column: Auto (as large as its content), a fixed number of pixels, or a
// share (Star) of the space left over.
#pragma once

namespace tarvolin::platform::ui {

enum class GridUnitType { Auto = 0, Pixel = 1, Star = 2 };

struct GridLength {
  double Value = 1;
  ui::GridUnitType GridUnitType = ui::GridUnitType::Star;

  friend bool operator==(const GridLength&, const GridLength&) = default;
  static GridLength Auto() { return {1, ui::GridUnitType::Auto}; }
  static GridLength Pixels(double value) { return {value, ui::GridUnitType::Pixel}; }
  static GridLength Star(double factor = 1) { return {factor, ui::GridUnitType::Star}; }
  bool IsAuto() const { return GridUnitType == ui::GridUnitType::Auto; }
  bool IsAbsolute() const { return GridUnitType == ui::GridUnitType::Pixel; }
  bool IsStar() const { return GridUnitType == ui::GridUnitType::Star; }
};

}  // namespace tarvolin::platform::ui
