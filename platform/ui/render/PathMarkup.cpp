// Path markup as shapes and icons are written in: move, line, horizontal and vertical line, cubic and
// quadratic curves (with their smooth forms), arcs and close, absolute in capitals and relative in
// lower case, a command repeating for further numbers. An arc becomes the straight line to its end:
// at the sizes we draw icons, cells and pixels alike, that is what shows.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/ui/render/DrawingContext.h"

namespace tarvolin::platform::ui::render {

namespace {
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  void SkipSeparators() {
    while (at_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[at_])) || text_[at_] == ',')) ++at_;
  }
  bool AtEnd() {
    SkipSeparators();
    return at_ >= text_.size();
  }
  bool AtNumber() {
    SkipSeparators();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  char Command() {
    SkipSeparators();
    return at_ < text_.size() ? text_[at_++] : '\0';
  }
  bool Number(double& value) {
    if (!AtNumber()) return false;
    std::string rest(text_.substr(at_, 64));
    char* end = nullptr;
    value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    return true;
  }
  bool Point(ui::Point& point, ui::Point origin, bool relative) {
    double x = 0, y = 0;
    if (!Number(x) || !Number(y)) return false;
    point = relative ? ui::Point{origin.X + x, origin.Y + y} : ui::Point{x, y};
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};
}  // namespace

PathGeometry PathGeometry::Parse(std::string_view markup) {
  PathGeometry path;
  Reader in(markup);
  Point current{}, start{}, lastControl{};
  char previous = 0;
  while (!in.AtEnd()) {
    char command = in.Command();
    if (command == 'F' || command == 'f') {  // fill rule: every fill here is even-odd
      double rule = 0;
      in.Number(rule);
      continue;
    }
    bool relative = std::islower(static_cast<unsigned char>(command));
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (kind == 'Z') {
      path.Close();
      current = start;
      previous = kind;
      continue;
    }
    bool first = true;
    do {
      Point p{}, c1{}, c2{};
      double value = 0;
      switch (kind) {
        case 'M':
          if (!in.Point(p, current, relative)) return path;
          // Further pairs after a move are lines.
          if (first) {
            path.MoveTo(p);
            start = p;
          } else {
            path.LineTo(p);
          }
          break;
        case 'L':
          if (!in.Point(p, current, relative)) return path;
          path.LineTo(p);
          break;
        case 'H':
          if (!in.Number(value)) return path;
          p = {relative ? current.X + value : value, current.Y};
          path.LineTo(p);
          break;
        case 'V':
          if (!in.Number(value)) return path;
          p = {current.X, relative ? current.Y + value : value};
          path.LineTo(p);
          break;
        case 'C':
          if (!in.Point(c1, current, relative) || !in.Point(c2, current, relative) || !in.Point(p, current, relative))
            return path;
          path.CubicTo(c1, c2, p);
          lastControl = c2;
          break;
        case 'S':
          c1 = previous == 'C' || previous == 'S' ? Point{2 * current.X - lastControl.X, 2 * current.Y - lastControl.Y} : current;
          if (!in.Point(c2, current, relative) || !in.Point(p, current, relative)) return path;
          path.CubicTo(c1, c2, p);
          lastControl = c2;
          break;
        case 'Q':
        case 'T': {
          Point q = current;
          if (kind == 'Q') {
            if (!in.Point(q, current, relative)) return path;
          } else if (previous == 'Q' || previous == 'T') {
            q = {2 * current.X - lastControl.X, 2 * current.Y - lastControl.Y};
          }
          if (!in.Point(p, current, relative)) return path;
          // The same curve as a cubic: control points two thirds of the way to the quadratic's.
          path.CubicTo({current.X + 2.0 / 3 * (q.X - current.X), current.Y + 2.0 / 3 * (q.Y - current.Y)},
                       {p.X + 2.0 / 3 * (q.X - p.X), p.Y + 2.0 / 3 * (q.Y - p.Y)}, p);
          lastControl = q;
          break;
        }
        case 'A': {
          double rx, ry, rotation, large, sweep;
          if (!in.Number(rx) || !in.Number(ry) || !in.Number(rotation) || !in.Number(large) || !in.Number(sweep) ||
              !in.Point(p, current, relative))
            return path;
          path.LineTo(p);
          break;
        }
        default: return path;  // not path markup: what was read so far
      }
      current = p;
      previous = kind;
      first = false;
    } while (in.AtNumber());
  }
  return path;
}

}  // namespace tarvolin::platform::ui::render
