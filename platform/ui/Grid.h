// A panel of rows and columns. Each child sits in the cell named by its attached Row and Column and
// may span several. A row or column is Auto (as large as its content), a fixed number of pixels, or a
// share of the rest (Star); without definitions the grid is one star cell.
#pragma once

#include <limits>
#include <vector>

#include "platform/ui/GridLength.h"
#include "platform/ui/Panel.h"

namespace tarvolin::platform::ui {

struct RowDefinition {
  GridLength Height = GridLength::Star();
  double MinHeight = 0;
  double MaxHeight = std::numeric_limits<double>::infinity();
  double ActualHeight = 0;
};

struct ColumnDefinition {
  GridLength Width = GridLength::Star();
  double MinWidth = 0;
  double MaxWidth = std::numeric_limits<double>::infinity();
  double ActualWidth = 0;
};

class Grid : public Panel {
 public:
  static const DependencyProperty* RowProperty();
  static const DependencyProperty* ColumnProperty();
  static const DependencyProperty* RowSpanProperty();
  static const DependencyProperty* ColumnSpanProperty();

  static int GetRow(const DependencyObject& e) { return e.Get<int>(RowProperty()); }
  static void SetRow(DependencyObject& e, int value) { e.Set(RowProperty(), value); }
  static int GetColumn(const DependencyObject& e) { return e.Get<int>(ColumnProperty()); }
  static void SetColumn(DependencyObject& e, int value) { e.Set(ColumnProperty(), value); }
  static int GetRowSpan(const DependencyObject& e) { return e.Get<int>(RowSpanProperty()); }
  static void SetRowSpan(DependencyObject& e, int value) { e.Set(RowSpanProperty(), value); }
  static int GetColumnSpan(const DependencyObject& e) { return e.Get<int>(ColumnSpanProperty()); }
  static void SetColumnSpan(DependencyObject& e, int value) { e.Set(ColumnSpanProperty(), value); }

  /// Change the definitions, then call InvalidateMeasure().
  std::vector<RowDefinition>& RowDefinitions() { return rows_; }
  std::vector<ColumnDefinition>& ColumnDefinitions() { return columns_; }

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;

 private:
  struct Track {
    GridLength length;
    double min, max;
    double size = 0;
  };
  std::vector<Track> Tracks(bool columns) const;
  /// Sizes the tracks of one direction for `available` space; star tracks share what is left.
  void SizeTracks(std::vector<Track>& tracks, double available, bool columns, bool fromDesired) const;

  std::vector<RowDefinition> rows_;
  std::vector<ColumnDefinition> columns_;
};

}  // namespace tarvolin::platform::ui
