/*
 * Turns the region the tracker reports into a range of grid cells, blanks it and has the renderer
 * draw there under a matching clip. TakeRegion opens a pass and Drawn closes it with the area
 * really redrawn, which can be larger than the region taken. Both early returns come before the
 * grid is touched.
 */
#include "platform/ui/render/CellFrame.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::render {

void CellFrame::Resize(int columns, int rows) {
  if (columns != grid_.Columns() || rows != grid_.Rows()) grid_.Resize(columns, rows);
  repaint_.InvalidateAll();
}

CellRange CellFrame::Draw(Window& window, PointerState pointer) {
  Rect region = repaint_.TakeRegion(window, pointer);
  if (region.IsEmpty()) return {};

  // Whole cells, and whole wide characters where the edge would cut one in two.
  CellRange cells{static_cast<int>(std::floor(region.X / CellGrid::kCellWidth)),
                  static_cast<int>(std::floor(region.Y / CellGrid::kCellHeight)),
                  static_cast<int>(std::ceil(region.Right() / CellGrid::kCellWidth)),
                  static_cast<int>(std::ceil(region.Bottom() / CellGrid::kCellHeight))};
  // A region reaching past the grid is cut here, since At does no bounds check.
  cells = {std::max(0, cells.Left), std::max(0, cells.Top), std::min(grid_.Columns(), cells.Right),
           std::min(grid_.Rows(), cells.Bottom)};
  if (cells.IsEmpty()) return {};
  for (int r = cells.Top; r < cells.Bottom; ++r) {
    if (cells.Left > 0 && grid_.At(cells.Left, r).IsContinuation()) cells.Left = cells.Left - 1;
    if (cells.Right < grid_.Columns() && grid_.At(cells.Right, r).IsContinuation()) cells.Right = cells.Right + 1;
  }

  grid_.Clear(cells);
  // Back to pixels on exact cell edges, so PushClip rounds to the same cells just cleared: columns
  // 1 to 4 become X 8, width 24.
  Rect clip{cells.Left * CellGrid::kCellWidth, cells.Top * CellGrid::kCellHeight,
            (cells.Right - cells.Left) * CellGrid::kCellWidth, (cells.Bottom - cells.Top) * CellGrid::kCellHeight};
  CellGridDrawingContext context(grid_);
  context.PushClip(clip);
  renderer_.SetAnimationFrame(repaint_.AnimationFrame());
  renderer_.Render(window, context, pointer);
  context.PopClip();
  repaint_.Drawn(window, renderer_, clip);
  return cells;
}

}  // namespace tarvolin::platform::ui::render
