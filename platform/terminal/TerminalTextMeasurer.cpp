/*
 * Measures text by the columns it fills, using the cell size of the grid itself, so that layout
 * and drawing agree; font weight is ignored.
 */
#include "platform/terminal/TerminalTextMeasurer.h"

#include "platform/ui/render/CellGrid.h"

namespace tarvolin::platform::terminal {

ui::Size TerminalTextMeasurer::Measure(std::string_view text, double fontSize, ui::render::FontWeight) const {
  return {static_cast<double>(ui::render::ColumnWidth(text)) * ui::render::CellGrid::kCellWidth, LineHeight(fontSize)};
}

double TerminalTextMeasurer::LineHeight(double) const { return ui::render::CellGrid::kCellHeight; }

}  // namespace tarvolin::platform::terminal
