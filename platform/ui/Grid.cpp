/*
 * Lays out children in two passes, each starting from fresh track lists built out of the
 * definitions. MeasureOverride sizes the tracks, measures every child against its cell, then sizes
 * new lists from the desired sizes and returns their totals. ArrangeOverride sizes the tracks for
 * the final space, records the results in the definitions and places the children by running
 * offsets. SizeTracks serves both passes and reads DesiredSize, so a child's last measure also
 * shapes the arrangement.
 */
#include "platform/ui/Grid.h"

#include <algorithm>
#include <cmath>

namespace tarvolin::platform::ui {

const DependencyProperty* Grid::RowProperty() {
  static auto p = DependencyProperty::RegisterAttached<int, Grid>("Row", 0, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Grid::ColumnProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<int, Grid>("Column", 0, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Grid::RowSpanProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<int, Grid>("RowSpan", 1, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Grid::ColumnSpanProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<int, Grid>("ColumnSpan", 1, PropertyEffects::AffectsMeasure);
  return p;
}

std::vector<Grid::Track> Grid::Tracks(bool columns) const {
  std::vector<Track> tracks;
  if (columns) {
    for (auto& c : columns_) tracks.push_back({c.Width, c.MinWidth, c.MaxWidth});
  } else {
    for (auto& r : rows_) tracks.push_back({r.Height, r.MinHeight, r.MaxHeight});
  }
  // The implicit star track keeps the list non-empty, which the clamp in CellOf needs: with no
  // tracks its upper bound would be -1, below the lower bound 0.
  if (tracks.empty()) tracks.push_back({GridLength::Star(), 0, std::numeric_limits<double>::infinity()});
  return tracks;
}

namespace {
struct Cell {
  std::size_t first, count;
};
// Fits any index and span to the tracks that exist. With 3 tracks, index 5 becomes the last track,
// 2, and index 1 with span 4 covers tracks 1 and 2. A span below 1 counts as 1.
Cell CellOf(int index, int span, std::size_t trackCount) {
  std::size_t first = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(trackCount) - 1));
  std::size_t count = static_cast<std::size_t>(std::max(1, span));
  count = std::min(count, trackCount - first);
  return {first, count};
}
}  // namespace

void Grid::SizeTracks(std::vector<Track>& tracks, double available, bool columns, bool fromDesired) const {
  // Fixed and Auto tracks first; Auto takes the largest single-track child.
  for (auto& t : tracks) t.size = t.length.IsAbsolute() ? t.length.Value : 0;
  // Without a finite space there is no rest to share, so star tracks then take their content's
  // size as Auto tracks do.
  bool starAsAuto = std::isinf(available) || fromDesired;
  for (auto& child : VisualChildrenList()) {
    auto cell = columns ? CellOf(GetColumn(*child), GetColumnSpan(*child), tracks.size())
                        : CellOf(GetRow(*child), GetRowSpan(*child), tracks.size());
    if (cell.count != 1) continue;
    auto& t = tracks[cell.first];
    double desired = columns ? child->DesiredSize().Width : child->DesiredSize().Height;
    if (t.length.IsAuto() || (t.length.IsStar() && starAsAuto)) t.size = std::max(t.size, desired);
  }
  double used = 0, stars = 0;
  for (auto& t : tracks) {
    if (t.length.IsStar() && !starAsAuto) {
      stars += t.length.Value;
    } else {
      // A minimum above the maximum wins: min 50 and max 30 give 50. Raising the upper bound also
      // keeps std::clamp's limits in the order it requires.
      t.size = std::clamp(t.size, t.min, std::max(t.min, t.max));
      used += t.size;
    }
  }
  if (!starAsAuto && stars > 0) {
    // With 300 available, a fixed track of 100 and stars of 1 and 3, the rest is 200 and the
    // shares are 50 and 150 before their limits apply. Fixed tracks larger than the space leave 0,
    // not a negative rest.
    double rest = std::max(0.0, available - used);
    for (auto& t : tracks)
      if (t.length.IsStar()) t.size = std::clamp(rest * t.length.Value / stars, t.min, std::max(t.min, t.max));
  }
}

Size Grid::MeasureOverride(Size available) {
  auto columns = Tracks(true);
  auto rows = Tracks(false);
  // Children in star tracks get the star share of the available space; in Auto tracks, no limit.
  SizeTracks(columns, available.Width, true, false);
  SizeTracks(rows, available.Height, false, false);
  for (auto& child : VisualChildrenList()) {
    auto c = CellOf(GetColumn(*child), GetColumnSpan(*child), columns.size());
    auto r = CellOf(GetRow(*child), GetRowSpan(*child), rows.size());
    double w = 0, h = 0;
    for (std::size_t i = c.first; i < c.first + c.count; ++i)
      w += columns[i].length.IsAuto() ? Size::Infinity : (std::isinf(available.Width) && columns[i].length.IsStar() ? Size::Infinity : columns[i].size);
    for (std::size_t i = r.first; i < r.first + r.count; ++i)
      h += rows[i].length.IsAuto() ? Size::Infinity : (std::isinf(available.Height) && rows[i].length.IsStar() ? Size::Infinity : rows[i].size);
    child->Measure({w, h});
  }
  // The desired size follows the content: fixed tracks, Auto tracks and star tracks sized by content.
  auto desiredColumns = Tracks(true);
  auto desiredRows = Tracks(false);
  SizeTracks(desiredColumns, available.Width, true, true);
  SizeTracks(desiredRows, available.Height, false, true);
  Size desired;
  for (auto& t : desiredColumns) desired.Width += t.size;
  for (auto& t : desiredRows) desired.Height += t.size;
  return desired;
}

Size Grid::ArrangeOverride(Size finalSize) {
  auto columns = Tracks(true);
  auto rows = Tracks(false);
  SizeTracks(columns, finalSize.Width, true, false);
  SizeTracks(rows, finalSize.Height, false, false);
  // A direction without definitions has one implicit track but no definition to write to, hence
  // both bounds.
  for (std::size_t i = 0; i < columns_.size() && i < columns.size(); ++i) columns_[i].ActualWidth = columns[i].size;
  for (std::size_t i = 0; i < rows_.size() && i < rows.size(); ++i) rows_[i].ActualHeight = rows[i].size;
  // x and y hold each track's start plus the end of the last one. Widths 100, 50 and 150 give x =
  // 0, 100, 150, 300, so a child in column 1 spanning 2 starts at 100 and is 200 wide.
  std::vector<double> x(columns.size() + 1, 0), y(rows.size() + 1, 0);
  for (std::size_t i = 0; i < columns.size(); ++i) x[i + 1] = x[i] + columns[i].size;
  for (std::size_t i = 0; i < rows.size(); ++i) y[i + 1] = y[i] + rows[i].size;
  for (auto& child : VisualChildrenList()) {
    auto c = CellOf(GetColumn(*child), GetColumnSpan(*child), columns.size());
    auto r = CellOf(GetRow(*child), GetRowSpan(*child), rows.size());
    child->Arrange({x[c.first], y[r.first], x[c.first + c.count] - x[c.first], y[r.first + r.count] - y[r.first]});
  }
  return finalSize;
}

}  // namespace tarvolin::platform::ui
