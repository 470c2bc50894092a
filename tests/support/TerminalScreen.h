// A small terminal screen for end-to-end tests: it takes the bytes a full-screen program writes to its
// terminal (cursor moves, erasing, scrolling regions, the reverse attribute) and keeps the cells they
// leave, so a test reads the screen as a person sees it instead of searching an output stream in which
// one word may arrive in pieces. Colours and the other attributes are read and dropped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvolin::testing {

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);

  /// Takes the next bytes of output; a sequence cut between two calls is finished by the next one.
  void Feed(std::string_view bytes);
  /// The screen changes size (the program is told so by the terminal, and redraws).
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// One row's text, trailing blanks removed; a wide character is followed by nothing.
  std::string Row(int row) const;
  /// The whole screen, rows joined by line feeds.
  std::string Text() const;
  bool Contains(std::string_view text) const;
  /// The text of the cells drawn reversed (the focus mark), one string per row that has any.
  std::vector<std::string> ReversedTexts() const;
  /// The same with the number of each row.
  std::vector<std::pair<int, std::string>> ReversedRows() const;

 private:
  struct Cell {
    std::string text = " ";
    bool reverse = false;
  };
  Cell& At(int row, int column) { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  const Cell& At(int row, int column) const { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  void Put(const std::string& character, int width);
  void LineFeed();
  void ScrollUp(int top, int bottom, int count);
  void ScrollDown(int top, int bottom, int count);
  void ClearCells(int row, int from, int to);
  void Csi(char final, const std::string& parameters);
  int Parameter(const std::string& parameters, std::size_t index, int fallback) const;

  int rows_ = 0;
  int columns_ = 0;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  int scrollTop_ = 0;
  int scrollBottom_ = 0;
  bool reverse_ = false;
  bool pendingWrap_ = false;
  std::string last_ = " ";
  // The part of an escape sequence or UTF-8 character not complete yet.
  std::string pending_;
};

}  // namespace tarvolin::testing
