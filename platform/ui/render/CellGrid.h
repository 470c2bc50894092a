// A screen of character cells and a DrawingContext that draws on it, shared by the terminal back end
// and by tests. View pixels map to cells at a fixed scale (8 x 16 pixels a cell); a rectangle covers
// the cells between its edges rounded to the nearest cell boundary. Colours are kept as sRGB; the
// terminal maps them to its palette. Wide characters take two cells (the second is a continuation),
// combining marks stay with the character before them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/render/DrawingContext.h"

namespace tarvolin::platform::ui::render {

enum CellAttribute : std::uint8_t {
  CellBold = 1,
  CellUnderline = 2,
  CellReverse = 4,
  CellDim = 8,
};

struct Cell {
  /// The character and up to two combining marks after it (unused entries are 0); 0 in Text[0]
  /// marks the right half of a wide character.
  char32_t Text[3] = {U' ', 0, 0};
  Color Foreground{};
  Color Background{};
  std::uint8_t Attributes = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  bool IsContinuation() const { return Text[0] == 0; }
};

/// A rectangle of cells: columns [Left, Right), rows [Top, Bottom).
struct CellRange {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const CellRange&, const CellRange&) = default;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  int Count() const { return IsEmpty() ? 0 : (Right - Left) * (Bottom - Top); }
  bool Contains(int column, int row) const { return column >= Left && column < Right && row >= Top && row < Bottom; }
};

class CellGrid {
 public:
  static constexpr double kCellWidth = 8;
  static constexpr double kCellHeight = 16;

  CellGrid(int columns = 0, int rows = 0) { Resize(columns, rows); }
  void Resize(int columns, int rows);
  /// Every cell blank with `background`.
  void Clear(Color background = {});
  /// The cells of `range` (cut to the grid) blank with `background`; the caret goes when it was there.
  void Clear(CellRange range, Color background = {});
  /// Every cell.
  CellRange All() const { return {0, 0, columns_, rows_}; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  Cell& At(int column, int row) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  const Cell& At(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }

  /// The characters, one line per row, trailing blanks and blank rows removed (for tests and logs).
  std::string Text() const;
  /// One character per cell for the cells whose attributes include `attribute`: `mark` where they do,
  /// '.' where not, trailing dots removed.
  std::string AttributeMask(std::uint8_t attribute, char mark = '#') const;
  /// '#' where the background is `color`, '.' elsewhere, trailing dots removed.
  std::string BackgroundMask(Color color) const;
  /// The caret's cell after drawing, or -1 when none was drawn.
  int CaretColumn() const { return caretColumn_; }
  int CaretRow() const { return caretRow_; }
  void SetCaret(int column, int row) {
    caretColumn_ = column;
    caretRow_ = row;
  }

 private:
  int columns_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
  int caretColumn_ = -1, caretRow_ = -1;
};

/// Draws on a CellGrid.
class CellGridDrawingContext final : public DrawingContext {
 public:
  explicit CellGridDrawingContext(CellGrid& grid);

  void FillRectangle(Rect rect, Color color, double cornerRadius = 0) override;
  void StrokeRectangle(Rect rect, Color color, double thickness, double cornerRadius = 0) override;
  void DrawText(Point origin, std::string_view text, const TextRunStyle& style) override;
  void DrawCaret(Point top, double height, Color color) override;
  void DrawFocusRectangle(Rect rect, Color color) override;
  void DrawImage(Rect rect, const std::string& source) override;
  void FillPath(const PathGeometry& path, Color color) override;
  void StrokePath(const PathGeometry& path, Color color, double thickness) override;
  void PushClip(Rect rect) override;
  void PopClip() override;
  void PushOpacity(double opacity) override;
  void PopOpacity() override;
  void PushTransform(const Matrix& transform) override;
  void PopTransform() override;
  bool IsClippedOut(Rect rect) const override;

 private:
  struct CellRect {
    int left, top, right, bottom;  // right and bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
  };
  CellRect ToCells(Rect rect) const;
  CellRect Clipped(CellRect cells) const;
  bool Visible(int column, int row) const;
  Color Faded(Color color) const;
  void Put(int column, int row, char32_t ch, Color foreground, std::uint8_t attributes);
  void PutLine(int column, int row, std::string_view text, Color foreground, std::uint8_t attributes);

  CellGrid& grid_;
  std::vector<Matrix> transforms_;
  std::vector<CellRect> clips_;
  std::vector<double> opacities_;
};

/// Mixes `top` over `bottom` by `top`'s alpha.
Color Blend(Color top, Color bottom);

}  // namespace tarvolin::platform::ui::render
