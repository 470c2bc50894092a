// Text as a terminal shows it: every line is one cell high whatever its font size, and each character
// takes its cell columns (two for wide characters, none for combining marks).
#pragma once

#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::terminal {

class TerminalTextMeasurer final : public ui::render::ITextMeasurer {
 public:
  ui::Size Measure(std::string_view text, double fontSize, ui::render::FontWeight weight) const override;
  double LineHeight(double fontSize) const override;
};

}  // namespace tarvolin::platform::terminal
