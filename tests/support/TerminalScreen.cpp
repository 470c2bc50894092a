/*
 * Keeps a grid of character cells in step with a terminal's output stream, so tests can ask what
 * is visible. Feed() splits the stream into printable characters, control bytes and escape
 * sequences; Put() draws, Csi() moves, erases and scrolls, and the reading methods build text from
 * the grid. Reverse video is the one text attribute kept. A sequence or character cut off at the
 * end of one Feed() waits in pending_ and is parsed again with the next, so pieces must be fed in
 * order.
 */
#include "tests/support/TerminalScreen.h"

#include <algorithm>
#include <cstdlib>

namespace tarvolin::testing {

namespace {
constexpr char kEscape = '\x1b';

int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray continuation byte stands alone
}

// Needs a non-empty view of one whole character. For E2 82 AC the mask is 0xFF >> 4 = 0x0F, which
// leaves 2; adding six bits per byte gives 0x82 and then 0x20AC, the euro sign.
char32_t Decode(std::string_view bytes) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t value = lead & (0xFF >> (bytes.size() + 1));
  for (std::size_t i = 1; i < bytes.size(); ++i) value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return value;
}

// The columns a character takes, as terminals count them for the characters the application draws.
int CellColumns(char32_t c) {
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1F6FF) ||
      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}
}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns) { Resize(rows, columns); }

void TerminalScreen::Resize(int rows, int columns) {
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * columns);
  // Keeps the top left part that fits both sizes. rows_ and columns_ must still hold the old size
  // here, because they bound the copy.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(columns, columns_); ++c) cells[static_cast<std::size_t>(r) * columns + c] = At(r, c);
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(cells);
  row_ = std::min(row_, rows - 1);
  column_ = std::min(column_, columns - 1);
  scrollTop_ = 0;
  scrollBottom_ = rows - 1;
  pendingWrap_ = false;
}

// Fields count from 0: in "5;10" index 1 gives 10, and in "5" it gives the fallback. An empty,
// zero or non-numeric field also gives the fallback, so a move by 0 is a move by 1.
int TerminalScreen::Parameter(const std::string& parameters, std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  std::size_t end = parameters.find(';', start);
  std::string field = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return fallback;
  int value = std::atoi(field.c_str());
  return value == 0 ? fallback : value;
}

void TerminalScreen::ClearCells(int row, int from, int to) {
  // `to` is exclusive and both ends are clamped, so callers may pass a range past the edge.
  // Erasing while reverse is on leaves reversed blanks.
  for (int c = std::max(0, from); c < std::min(columns_, to); ++c) At(row, c) = Cell{" ", reverse_};
}

void TerminalScreen::ScrollUp(int top, int bottom, int count) {
  for (int i = 0; i < count; ++i) {
    // Copies from the top down so that each row is read before it is overwritten; ScrollDown()
    // goes the other way for the same reason.
    for (int r = top; r < bottom; ++r)
      for (int c = 0; c < columns_; ++c) At(r, c) = At(r + 1, c);
    ClearCells(bottom, 0, columns_);
  }
}

void TerminalScreen::ScrollDown(int top, int bottom, int count) {
  for (int i = 0; i < count; ++i) {
    for (int r = bottom; r > top; --r)
      for (int c = 0; c < columns_; ++c) At(r, c) = At(r - 1, c);
    ClearCells(top, 0, columns_);
  }
}

void TerminalScreen::LineFeed() {
  // Only the bottom margin scrolls. A cursor below the region moves down until the last row and
  // then stays there.
  if (row_ == scrollBottom_) ScrollUp(scrollTop_, scrollBottom_, 1);
  else if (row_ < rows_ - 1) ++row_;
}

void TerminalScreen::Put(const std::string& character, int width) {
  if (width == 0) {
    int c = column_ > 0 ? column_ - 1 : 0;
    At(row_, c).text += character;
    return;
  }
  // Wrapping is put off until another character comes. On 80 columns a character in column 79
  // leaves the cursor there; a carriage return and line feed then move down one row, where an
  // immediate wrap would have left a blank row.
  if (pendingWrap_) {
    column_ = 0;
    LineFeed();
    pendingWrap_ = false;
  }
  if (width == 2 && column_ == columns_ - 1) {
    column_ = 0;
    LineFeed();
  }
  At(row_, column_) = Cell{character, reverse_};
  // The right half holds no text, so Row() yields a wide character once. Positions in its string
  // therefore differ from column numbers.
  if (width == 2) At(row_, column_ + 1) = Cell{"", reverse_};
  last_ = character;
  column_ += width;
  if (column_ >= columns_) {
    column_ = columns_ - 1;
    pendingWrap_ = true;
  }
}

void TerminalScreen::Csi(char final, const std::string& parameters) {
  bool isPrivate = !parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '=');
  if (isPrivate) return;  // modes (alternate screen, cursor, mouse, paste): nothing a screen keeps
  int n = Parameter(parameters, 0, 1);
  pendingWrap_ = false;
  switch (final) {
    case 'H':
    case 'f':
      // Parameters count from 1 and the grid from 0: "5;10" goes to row 4, column 9, and no
      // parameters go to the top left.
      row_ = std::clamp(Parameter(parameters, 0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(Parameter(parameters, 1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A': row_ = std::max(0, row_ - n); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
    case 'C': column_ = std::min(columns_ - 1, column_ + n); break;
    case 'D': column_ = std::max(0, column_ - n); break;
    case 'E': row_ = std::min(rows_ - 1, row_ + n); column_ = 0; break;
    case 'F': row_ = std::max(0, row_ - n); column_ = 0; break;
    case 'G':
    case '`': column_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'K': {
      // Read again because 0 is a mode of its own here, while n has already turned it into 1.
      int mode = Parameter(parameters, 0, 0);
      if (mode == 0) ClearCells(row_, column_, columns_);
      else if (mode == 1) ClearCells(row_, 0, column_ + 1);
      else ClearCells(row_, 0, columns_);
      break;
    }
    case 'J': {
      int mode = Parameter(parameters, 0, 0);
      // The cursor's row is cleared in part and the others whole. With the cursor on row 5 of 24,
      // mode 0 clears the rest of row 5 and rows 6 to 23; mode 1 clears rows 0 to 4 and row 5 up
      // to and including the cursor.
      int from = mode == 0 ? row_ : 0, to = mode == 1 ? row_ : rows_ - 1;
      if (mode == 0) ClearCells(row_, column_, columns_), from = row_ + 1;
      if (mode == 1) ClearCells(row_, 0, column_ + 1), to = row_ - 1;
      for (int r = from; r <= to; ++r) ClearCells(r, 0, columns_);
      break;
    }
    case 'X': ClearCells(row_, column_, column_ + n); break;
    case 'P':
      // Left to right, so each source cell is read before it is replaced. With 10 columns, the
      // cursor at 4 and n = 2, column 4 takes column 6, and columns 8 and 9 become blank.
      for (int c = column_; c < columns_; ++c) At(row_, c) = c + n < columns_ ? At(row_, c + n) : Cell{" ", reverse_};
      break;
    case '@':
      // Right to left for the same reason: in that example column 9 takes column 7, and columns 4
      // and 5 become blank.
      for (int c = columns_ - 1; c >= column_; --c) At(row_, c) = c - n >= column_ ? At(row_, c - n) : Cell{" ", reverse_};
      break;
    case 'L':
      // The cursor's row acts as the top of the region, so rows above it stay; outside the scroll
      // region nothing happens.
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) ScrollDown(row_, scrollBottom_, n);
      break;
    case 'M':
      if (row_ >= scrollTop_ && row_ <= scrollBottom_) ScrollUp(row_, scrollBottom_, n);
      break;
    case 'S': ScrollUp(scrollTop_, scrollBottom_, n); break;
    case 'T': ScrollDown(scrollTop_, scrollBottom_, n); break;
    case 'b':
      for (int i = 0; i < n; ++i) Put(last_, 1);
      break;
    case 'r':
      scrollTop_ = std::clamp(Parameter(parameters, 0, 1) - 1, 0, rows_ - 1);
      // The lower limit is the top margin, so the region has at least one row. Without parameters
      // it is the whole screen.
      scrollBottom_ = std::clamp(Parameter(parameters, 1, rows_) - 1, scrollTop_, rows_ - 1);
      row_ = 0;
      column_ = 0;
      break;
    case 'm': {
      // Colours carry sub-parameters (38;5;n, 48;2;r;g;b) that must not be read as attributes.
      std::vector<int> values;
      std::size_t start = 0;
      while (true) {
        auto end = parameters.find_first_of(";:", start);
        auto field = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty field counts as 0, so a bare "m" turns reverse off.
        values.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      for (std::size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 38 || v == 48 || v == 58) {
          // Steps onto the last colour value, and the loop's own increment passes it. In "38;5;7"
          // i goes from 0 to 2, so the 7 is not taken for reverse.
          if (i + 1 < values.size()) i += values[i + 1] == 5 ? 2 : values[i + 1] == 2 ? 4 : 1;
          continue;
        }
        if (v == 0) reverse_ = false;
        else if (v == 7) reverse_ = true;
        else if (v == 27) reverse_ = false;
      }
      break;
    }
    default: break;
  }
}

void TerminalScreen::Feed(std::string_view bytes) {
  std::string input = pending_;
  input.append(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < input.size()) {
    unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == static_cast<unsigned char>(kEscape)) {
      // Leaving the loop with i still on the escape byte saves the whole sequence: "\x1b[3"
      // followed by "1m" in the next call is parsed as one.
      if (i + 1 >= input.size()) break;
      char kind = input[i + 1];
      if (kind == '[') {
        std::size_t end = i + 2;
        while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7E)) ++end;
        if (end >= input.size()) break;
        Csi(input[end], input.substr(i + 2, end - i - 2));
        i = end + 1;
        continue;
      }
      if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        // A string (window title, clipboard, ...) up to BEL or ESC backslash: not on the screen.
        std::size_t end = i + 2;
        bool done = false;
        while (end < input.size()) {
          if (input[end] == '\a') { done = true; ++end; break; }
          if (input[end] == kEscape && end + 1 < input.size() && input[end + 1] == '\\') { done = true; end += 2; break; }
          ++end;
        }
        // No terminator yet: the string is kept from its start, also when the last byte is an
        // escape whose backslash is still to come.
        if (!done) break;
        i = end;
        continue;
      }
      if (kind == '(' || kind == ')' || kind == '*' || kind == '+' || kind == '#') {
        if (i + 2 >= input.size()) break;
        // The third byte names a character set; it is skipped with the other two so that it is not
        // drawn as text.
        i += 3;
        continue;
      }
      switch (kind) {
        case '7': savedRow_ = row_; savedColumn_ = column_; break;
        case '8': row_ = savedRow_; column_ = savedColumn_; pendingWrap_ = false; break;
        case 'D': LineFeed(); break;
        case 'E': column_ = 0; LineFeed(); break;
        case 'M':
          if (row_ == scrollTop_) ScrollDown(scrollTop_, scrollBottom_, 1);
          else if (row_ > 0) --row_;
          break;
        // Resizing to the same size resets the margins and a pending wrap but keeps the cells,
        // hence the separate fill.
        case 'c': Resize(rows_, columns_); std::fill(cells_.begin(), cells_.end(), Cell{}); row_ = column_ = 0; break;
        default: break;
      }
      i += 2;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\r': column_ = 0; pendingWrap_ = false; break;
        case '\n':
        case '\v':
        case '\f': LineFeed(); pendingWrap_ = false; break;
        case '\b': column_ = std::max(0, column_ - 1); pendingWrap_ = false; break;
        // Goes to the next multiple of 8, so column 8 moves to 16, and stops at the last column.
        case '\t': column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8); break;
        default: break;
      }
      ++i;
      continue;
    }
    int length = Utf8Length(c);
    if (i + length > input.size()) break;
    std::string character = input.substr(i, static_cast<std::size_t>(length));
    Put(character, CellColumns(Decode(character)));
    i += static_cast<std::size_t>(length);
  }
  pending_ = input.substr(i);
}

std::string TerminalScreen::Row(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) text += At(row, c).text;
  // Only trailing blanks go; leading ones keep the text's indentation.
  auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TerminalScreen::Text() const {
  std::string text;
  for (int r = 0; r < rows_; ++r) {
    if (r) text += '\n';
    text += Row(r);
  }
  return text;
}

// Rows are joined with line feeds, so a phrase that wraps onto a second row is not found by its
// plain text.
bool TerminalScreen::Contains(std::string_view text) const { return Text().find(text) != std::string::npos; }

// Joins a row's reversed cells even when plain cells lie between them. A row with only reversed
// blanks is listed with empty text. PtyApp::MoveFocusTo() compares these pairs of row and text to
// see that the mark has moved.
std::vector<std::pair<int, std::string>> TerminalScreen::ReversedRows() const {
  std::vector<std::pair<int, std::string>> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string text;
    bool any = false;
    for (int c = 0; c < columns_; ++c)
      if (At(r, c).reverse) {
        text += At(r, c).text;
        any = true;
      }
    if (!any) continue;
    auto begin = text.find_first_not_of(' ');
    auto end = text.find_last_not_of(' ');
    rows.emplace_back(r, begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1));
  }
  return rows;
}

std::vector<std::string> TerminalScreen::ReversedTexts() const {
  std::vector<std::string> texts;
  for (auto& [row, text] : ReversedRows()) texts.push_back(text);
  return texts;
}

}  // namespace tarvolin::testing
