/*
 * Maps drawing calls in view pixels onto a row-by-row array of character cells. Three stacks steer
 * the drawing: the top transform places a shape, the top clip limits where it lands and the top
 * opacity scales its alpha. Glyphs go through Put, which blends them over the cell's background,
 * so a fill has to come before the text on it. A wide character spans two cells, and when Put
 * overwrites one half it blanks the other. The grid can also be dumped as text or as masks.
 */
#include "platform/ui/render/CellGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Utf8.h"
#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui::render {

namespace {
// `kept` remembers the length up to the last row that has content, so blank rows between others
// survive as empty lines. The rows "ab ", "", "c", " " build "ab\n\nc\n" with `kept` at 5, and the
// cut leaves "ab\n\nc".
std::string TrimmedRows(const std::vector<std::string>& rows, char blank) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto row = rows[i];
    while (!row.empty() && row.back() == blank) row.pop_back();
    if (i > 0) out += '\n';
    out += row;
    if (!row.empty()) kept = out.size();
  }
  out.resize(kept);  // trailing empty rows too
  return out;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double value) { return static_cast<int>(std::lround(value)); }
}  // namespace

// The result takes the larger alpha, so a translucent colour over an opaque one stays opaque:
// black at alpha 128 over opaque white gives 127 in each channel at alpha 255. Over a fully
// transparent bottom, `top` comes back with its own alpha.
Color Blend(Color top, Color bottom) {
  if (top.A == 255 || bottom.A == 0) return top;
  if (top.A == 0) return bottom;
  double a = top.A / 255.0;
  auto mix = [a](std::uint8_t t, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(t * a + b * (1 - a)));
  };
  return {std::max(top.A, bottom.A), mix(top.R, bottom.R), mix(top.G, bottom.G), mix(top.B, bottom.B)};
}

// Old contents are dropped, not moved to their new places, and negative sizes count as 0.
void CellGrid::Resize(int columns, int rows) {
  columns_ = std::max(0, columns);
  rows_ = std::max(0, rows);
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{});
  caretColumn_ = caretRow_ = -1;
}

void CellGrid::Clear(Color background) {
  Cell blank;
  blank.Background = background;
  std::fill(cells_.begin(), cells_.end(), blank);
  caretColumn_ = caretRow_ = -1;
}

void CellGrid::Clear(CellRange range, Color background) {
  Cell blank;
  blank.Background = background;
  range = {std::max(0, range.Left), std::max(0, range.Top), std::min(columns_, range.Right), std::min(rows_, range.Bottom)};
  for (int r = range.Top; r < range.Bottom; ++r)
    std::fill_n(cells_.begin() + r * columns_ + range.Left, std::max(0, range.Right - range.Left), blank);
  // With no caret the position is -1, which the cut range cannot contain because its Left is at
  // least 0.
  if (range.Contains(caretColumn_, caretRow_)) caretColumn_ = caretRow_ = -1;
}

std::string CellGrid::Text() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string row;
    for (int c = 0; c < columns_; ++c) {
      const Cell& cell = At(c, r);
      // The right half adds nothing, so a wide character appears once and later characters sit
      // further left in the string than in the grid. The masks below keep one character per cell
      // instead.
      if (cell.IsContinuation()) continue;
      for (char32_t ch : cell.Text)
        if (ch) AppendUtf8(row, ch);
    }
    rows.push_back(row);
  }
  return TrimmedRows(rows, ' ');
}

std::string CellGrid::AttributeMask(std::uint8_t attribute, char mark) const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string row;
    // When `attribute` combines several bits, one of them being set is enough for a mark.
    for (int c = 0; c < columns_; ++c) row += (At(c, r).Attributes & attribute) ? mark : '.';
    rows.push_back(row);
  }
  return TrimmedRows(rows, '.');
}

std::string CellGrid::BackgroundMask(Color color) const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string row;
    for (int c = 0; c < columns_; ++c) row += At(c, r).Background == color ? '#' : '.';
    rows.push_back(row);
  }
  return TrimmedRows(rows, '.');
}

// --- drawing ---

CellGridDrawingContext::CellGridDrawingContext(CellGrid& grid) : grid_(grid) {
  // These bottom entries stay for the context's whole life, because the pops stop at size 1, so
  // back() has something to return. The first clip is the grid's size at this moment, so the grid
  // must not be resized while the context is in use.
  transforms_.push_back(Matrix{});
  clips_.push_back({0, 0, grid.Columns(), grid.Rows()});
  opacities_.push_back(1.0);
}

// Takes the bounding box of the four transformed corners, so a rotated rectangle covers more cells
// than its shape. The result is not cut to the clip or the grid and may be negative. For example X
// 10 with width 20 runs from 1.25 to 3.75 cells and becomes columns 1 to 4, right exclusive.
CellGridDrawingContext::CellRect CellGridDrawingContext::ToCells(Rect rect) const {
  if (rect.IsEmpty() || rect.Width <= 0 || rect.Height <= 0) return {0, 0, 0, 0};
  const Matrix& m = transforms_.back();
  Point corners[4] = {m.Transform({rect.X, rect.Y}), m.Transform({rect.Right(), rect.Y}),
                      m.Transform({rect.X, rect.Bottom()}), m.Transform({rect.Right(), rect.Bottom()})};
  double left = corners[0].X, right = corners[0].X, top = corners[0].Y, bottom = corners[0].Y;
  for (auto& p : corners) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  CellRect cells{Round(left / CellGrid::kCellWidth), Round(top / CellGrid::kCellHeight),
                 Round(right / CellGrid::kCellWidth), Round(bottom / CellGrid::kCellHeight)};
  // Thin things (a caret, a one-pixel line) still take the cell they lie in.
  if (cells.right == cells.left && right > left) {
    // Floor, not the rounded edge, finds the cell: a line from X 20 to 21 rounds to 3 on both
    // sides but lies in column 2.
    cells.left = static_cast<int>(std::floor(left / CellGrid::kCellWidth));
    cells.right = cells.left + 1;
  }
  if (cells.bottom == cells.top && bottom > top) {
    cells.top = static_cast<int>(std::floor(top / CellGrid::kCellHeight));
    cells.bottom = cells.top + 1;
  }
  return cells;
}

// Disjoint rectangles give a range whose right or bottom lies before its left or top; loops over
// it do not run, and Empty() reports it.
CellGridDrawingContext::CellRect CellGridDrawingContext::Clipped(CellRect cells) const {
  const CellRect& clip = clips_.back();
  return {std::max(cells.left, clip.left), std::max(cells.top, clip.top), std::min(cells.right, clip.right),
          std::min(cells.bottom, clip.bottom)};
}

bool CellGridDrawingContext::Visible(int column, int row) const {
  const CellRect& clip = clips_.back();
  return column >= clip.left && column < clip.right && row >= clip.top && row < clip.bottom;
}

// Only the alpha changes: at opacity 0.5 an alpha of 255 becomes 128. Callers that draw colours
// stop when it reaches 0.
Color CellGridDrawingContext::Faded(Color color) const {
  double opacity = opacities_.back();
  if (opacity >= 1) return color;
  color.A = static_cast<std::uint8_t>(std::lround(color.A * std::clamp(opacity, 0.0, 1.0)));
  return color;
}

// The corner radius is ignored, as a cell is filled whole.
void CellGridDrawingContext::FillRectangle(Rect rect, Color color, double) {
  color = Faded(color);
  if (color.A == 0) return;
  auto cells = Clipped(ToCells(rect));
  for (int r = cells.top; r < cells.bottom; ++r)
    for (int c = cells.left; c < cells.right; ++c) {
      Cell& cell = grid_.At(c, r);
      cell.Background = Blend(color, cell.Background);
      // An opaque fill covers what was drawn; a translucent one (the shade behind a dialog) lets it
      // show through, dimmed as its background is.
      if (color.A < 255) {
        cell.Foreground = Blend(color, cell.Foreground);
        continue;
      }
      // Marks and attributes go with the character; otherwise an old underline or focus reversal
      // would show on the new fill.
      cell.Text[0] = U' ';
      cell.Text[1] = cell.Text[2] = 0;
      cell.Attributes = 0;
    }
  // A wide character cut in half by the fill loses its other half too.
  for (int r = cells.top; r < cells.bottom && color.A == 255; ++r) {
    if (cells.left > 0 && grid_.At(cells.left - 1, r).Text[0] != U' ' && cells.left < grid_.Columns() &&
        CodePointColumns(grid_.At(cells.left - 1, r).Text[0]) == 2)
      grid_.At(cells.left - 1, r).Text[0] = U' ';
    if (cells.right < grid_.Columns() && grid_.At(cells.right, r).IsContinuation()) grid_.At(cells.right, r).Text[0] = U' ';
  }
}

// Writes one glyph and keeps the cell's background. Attributes are replaced, not added to, so
// whatever was set there before is lost.
void CellGridDrawingContext::Put(int column, int row, char32_t ch, Color foreground, std::uint8_t attributes) {
  if (!Visible(column, row)) return;
  Cell& cell = grid_.At(column, row);
  // The cell was the right half of a wide character, so its left half to the left becomes a space.
  if (cell.IsContinuation() && column > 0) grid_.At(column - 1, row).Text[0] = U' ';
  // The cell held the left half, so the continuation after it must not stay behind without an
  // owner.
  if (CodePointColumns(cell.Text[0]) == 2 && column + 1 < grid_.Columns() && grid_.At(column + 1, row).IsContinuation())
    grid_.At(column + 1, row).Text[0] = U' ';
  cell.Text[0] = ch;
  cell.Text[1] = cell.Text[2] = 0;
  cell.Foreground = Blend(foreground, cell.Background);
  cell.Attributes = attributes;
}

void CellGridDrawingContext::StrokeRectangle(Rect rect, Color color, double thickness, double cornerRadius) {
  color = Faded(color);
  if (color.A == 0 || thickness <= 0) return;
  // Left unclipped on purpose: Put checks each cell, so a frame partly outside the clip loses
  // those sides instead of having them redrawn at the clip's edge.
  auto cells = ToCells(rect);
  if (cells.Empty()) return;
  int w = cells.right - cells.left, h = cells.bottom - cells.top;
  bool round = cornerRadius > 0;
  // A single row has no room for a top and a bottom line, so brackets mark the ends and the cells
  // between keep their content. A box of one cell gets nothing.
  if (h == 1) {
    if (w >= 2) {
      Put(cells.left, cells.top, U'[', color, 0);
      Put(cells.right - 1, cells.top, U']', color, 0);
    }
    return;
  }
  if (w == 1) {
    for (int r = cells.top; r < cells.bottom; ++r) Put(cells.left, r, U'│', color, 0);
    return;
  }
  for (int c = cells.left + 1; c < cells.right - 1; ++c) {
    Put(c, cells.top, U'─', color, 0);
    Put(c, cells.bottom - 1, U'─', color, 0);
  }
  for (int r = cells.top + 1; r < cells.bottom - 1; ++r) {
    Put(cells.left, r, U'│', color, 0);
    Put(cells.right - 1, r, U'│', color, 0);
  }
  Put(cells.left, cells.top, round ? U'╭' : U'┌', color, 0);
  Put(cells.right - 1, cells.top, round ? U'╮' : U'┐', color, 0);
  Put(cells.left, cells.bottom - 1, round ? U'╰' : U'└', color, 0);
  Put(cells.right - 1, cells.bottom - 1, round ? U'╯' : U'┘', color, 0);
}

void CellGridDrawingContext::PutLine(int column, int row, std::string_view text, Color foreground,
                                     std::uint8_t attributes) {
  int at = column;
  // DecodeUtf8 moves `i` past the bytes it reads, while `at` counts screen columns, so the two
  // advance separately.
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch = DecodeUtf8(text, i);
    int width = CodePointColumns(ch);
    if (width == 0) {
      // A combining mark joins the character before it.
      if (at > column && Visible(at - 1, row)) {
        Cell& previous = grid_.At(at - 1, row);
        // After a wide character the cell before `at` is its continuation, so the mark belongs one
        // cell further left. A third mark on the same character is dropped.
        Cell& base = previous.IsContinuation() && at - 2 >= 0 ? grid_.At(at - 2, row) : previous;
        if (!base.Text[1]) base.Text[1] = ch;
        else if (!base.Text[2]) base.Text[2] = ch;
      }
      continue;
    }
    if (width == 2) {
      // Half a wide character cannot be shown, so at a clip edge the visible half becomes a space;
      // Put ignores the hidden one.
      if (Visible(at, row) && Visible(at + 1, row)) {
        Put(at, row, ch, foreground, attributes);
        // Going through Put sets the colours and attributes and tidies any wide character
        // overlapped here; the 0 written afterwards makes the cell a continuation.
        Put(at + 1, row, U' ', foreground, attributes);
        grid_.At(at + 1, row).Text[0] = 0;
      } else {
        Put(at, row, U' ', foreground, attributes);
        Put(at + 1, row, U' ', foreground, attributes);
      }
    } else {
      Put(at, row, ch, foreground, attributes);
    }
    // Advances for clipped characters too, so text starting left of the clip keeps its later
    // characters in the right columns.
    at += width;
    if (at >= clips_.back().right) break;
  }
}

// A line takes one row whatever its font size. An origin of (12, 40) is 1.5 columns and 2.5 rows,
// which round to column 2, row 3. Weights from 600 up turn bold.
void CellGridDrawingContext::DrawText(Point origin, std::string_view text, const TextRunStyle& style) {
  Color color = Faded(style.Foreground);
  if (color.A == 0) return;
  Point at = transforms_.back().Transform(origin);
  int column = Round(at.X / CellGrid::kCellWidth);
  int row = Round(at.Y / CellGrid::kCellHeight);
  if (row < clips_.back().top || row >= clips_.back().bottom) return;
  std::uint8_t attributes = 0;
  if (static_cast<int>(style.FontWeight) >= static_cast<int>(FontWeight::SemiBold)) attributes |= CellBold;
  if (style.Underline) attributes |= CellUnderline;
  PutLine(column, row, text, color, attributes);
}

// Stores only a position; no cell changes, and height and colour are unused. The last visible
// caret wins, and a clipped one leaves the earlier position in place.
void CellGridDrawingContext::DrawCaret(Point top, double, Color) {
  Point at = transforms_.back().Transform(top);
  int column = static_cast<int>(std::floor(at.X / CellGrid::kCellWidth + 0.5));
  int row = Round(at.Y / CellGrid::kCellHeight);
  if (Visible(column, row)) grid_.SetCaret(column, row);
}

// Has to come after the element's fill and text, since both replace the attributes. The bit is
// set, not toggled, so marking a cell twice keeps it reversed.
void CellGridDrawingContext::DrawFocusRectangle(Rect rect, Color) {
  auto cells = Clipped(ToCells(rect));
  for (int r = cells.top; r < cells.bottom; ++r)
    for (int c = cells.left; c < cells.right; ++c) grid_.At(c, r).Attributes |= CellReverse;
}

void CellGridDrawingContext::DrawImage(Rect rect, const std::string&) {
  auto cells = Clipped(ToCells(rect));
  Color shade = Faded(Color{255, 128, 128, 128});
  for (int r = cells.top; r < cells.bottom; ++r)
    for (int c = cells.left; c < cells.right; ++c) Put(c, r, U'░', shade, CellDim);
}

namespace {
// Turns each figure into a list of points joined by straight lines. A line or curve with no MoveTo
// before it starts a figure at the default point, so no figure in the result is empty.
std::vector<std::vector<Point>> Flatten(const PathGeometry& path) {
  std::vector<std::vector<Point>> figures;
  Point current{};
  for (auto& segment : path.Segments()) {
    switch (segment.Kind) {
      case PathGeometry::Verb::MoveTo:
        figures.push_back({segment.Points[0]});
        current = segment.Points[0];
        break;
      case PathGeometry::Verb::LineTo:
        if (figures.empty()) figures.push_back({current});
        figures.back().push_back(segment.Points[0]);
        current = segment.Points[0];
        break;
      case PathGeometry::Verb::CubicTo: {
        if (figures.empty()) figures.push_back({current});
        Point p0 = current;
        // Eight straight pieces stand in for the curve. The start is already in the figure, so `i`
        // begins at 1; at 4 the weights are 1/8, 3/8, 3/8, 1/8, and at 8 the point is the curve's
        // end.
        for (int i = 1; i <= 8; ++i) {
          double t = i / 8.0, u = 1 - t;
          auto& p = segment.Points;
          figures.back().push_back({u * u * u * p0.X + 3 * u * u * t * p[0].X + 3 * u * t * t * p[1].X + t * t * t * p[2].X,
                                    u * u * u * p0.Y + 3 * u * u * t * p[0].Y + 3 * u * t * t * p[1].Y + t * t * t * p[2].Y});
        }
        current = segment.Points[2];
        break;
      }
      case PathGeometry::Verb::Close:
        if (!figures.empty() && !figures.back().empty()) {
          figures.back().push_back(figures.back().front());
          current = figures.back().front();
        }
        break;
    }
  }
  return figures;
}
}  // namespace

// Tints the background of cells whose centre lies inside the path and leaves their characters
// alone. Crossings are counted over all figures together, so a figure within another cuts a hole.
void CellGridDrawingContext::FillPath(const PathGeometry& path, Color color) {
  color = Faded(color);
  if (color.A == 0 || path.IsEmpty()) return;
  const Matrix& m = transforms_.back();
  auto figures = Flatten(path);
  for (auto& figure : figures)
    for (auto& p : figure) p = m.Transform(p);
  const CellRect& clip = clips_.back();
  for (int r = clip.top; r < clip.bottom; ++r)
    for (int c = clip.left; c < clip.right; ++c) {
      Point centre{(c + 0.5) * CellGrid::kCellWidth, (r + 0.5) * CellGrid::kCellHeight};
      bool inside = false;
      for (auto& figure : figures)
        for (std::size_t i = 0, j = figure.size() - 1; i < figure.size(); j = i++) {
          const Point &a = figure[i], &b = figure[j];
          // Counts an edge only when its ends lie on different sides of the centre's height, which
          // skips level edges and so keeps the division below from dividing by zero.
          if ((a.Y > centre.Y) != (b.Y > centre.Y) &&
              centre.X < (b.X - a.X) * (centre.Y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
        }
      if (inside) grid_.At(c, r).Background = Blend(color, grid_.At(c, r).Background);
    }
}

void CellGridDrawingContext::StrokePath(const PathGeometry& path, Color color, double thickness) {
  color = Faded(color);
  if (color.A == 0 || thickness <= 0) return;
  const Matrix& m = transforms_.back();
  for (auto& figure : Flatten(path)) {
    for (std::size_t i = 1; i < figure.size(); ++i) {
      Point a = m.Transform(figure[i - 1]), b = m.Transform(figure[i]);
      double length = std::hypot(b.X - a.X, b.Y - a.Y);
      // Steps stay shorter than 8 pixels, the width of a cell, so no column is jumped: 30 pixels
      // give 7 steps of about 4.3. Very short pieces still get one step.
      int steps = std::max(1, static_cast<int>(length / 4));
      for (int s = 0; s <= steps; ++s) {
        double t = static_cast<double>(s) / steps;
        int c = static_cast<int>(std::floor((a.X + (b.X - a.X) * t) / CellGrid::kCellWidth));
        int r = static_cast<int>(std::floor((a.Y + (b.Y - a.Y) * t) / CellGrid::kCellHeight));
        Put(c, r, U'·', color, 0);
      }
    }
  }
}

void CellGridDrawingContext::PushClip(Rect rect) {
  auto cells = Clipped(ToCells(rect));
  // One fixed empty form keeps Visible false, and clips pushed on top of it stay empty too.
  if (cells.Empty()) cells = {0, 0, 0, 0};
  clips_.push_back(cells);
}

void CellGridDrawingContext::PopClip() {
  if (clips_.size() > 1) clips_.pop_back();
}

// Stores the product, so nested 0.5 and 0.5 give 0.25 and a pop restores the outer value exactly.
void CellGridDrawingContext::PushOpacity(double opacity) { opacities_.push_back(opacities_.back() * opacity); }

void CellGridDrawingContext::PopOpacity() {
  if (opacities_.size() > 1) opacities_.pop_back();
}

void CellGridDrawingContext::PushTransform(const Matrix& transform) {
  // The operand order matters: an element's own offset has to apply before its parents'
  // transforms.
  transforms_.push_back(transform * transforms_.back());
}

void CellGridDrawingContext::PopTransform() {
  if (transforms_.size() > 1) transforms_.pop_back();
}

// Uses the same rounding as the drawing calls, so a thin line that still takes a cell is not
// reported as hidden.
bool CellGridDrawingContext::IsClippedOut(Rect rect) const {
  if (rect.Width <= 0 || rect.Height <= 0) return true;
  return Clipped(ToCells(rect)).Empty();
}

}  // namespace tarvolin::platform::ui::render
