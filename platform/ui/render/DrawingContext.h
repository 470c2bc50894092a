// What an element draws on: filled and stroked rectangles with rounded corners, text runs, pictures,
// path outlines, and the clip, opacity and transform stacks the renderer pushes around each element.
// Coordinates are view pixels in the current transform (the renderer pushes each element's offset, so
// an element draws from its own (0, 0)). A back end implements it once: the terminal maps pixels to
// cells, the desktop window draws with cairo and Pango. Nothing here knows which one runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/Point.h"
#include "platform/ui/Rect.h"

namespace tarvolin::platform::ui::render {

/// Font weights as CSS numbers them.
enum class FontWeight : int { Normal = 400, SemiBold = 600, Bold = 700 };

/// How one run of text looks.
struct TextRunStyle {
  double FontSize = 16;
  render::FontWeight FontWeight = render::FontWeight::Normal;
  Color Foreground = Color{255, 0, 0, 0};
  bool Underline = false;
};

/// An outline made of figures of straight and cubic segments, in the drawing's coordinates.
class PathGeometry {
 public:
  enum class Verb { MoveTo, LineTo, CubicTo, Close };
  struct Segment {
    Verb Kind;
    Point Points[3];
  };
  PathGeometry& MoveTo(Point p) { segments_.push_back({Verb::MoveTo, {p, {}, {}}}); return *this; }
  PathGeometry& LineTo(Point p) { segments_.push_back({Verb::LineTo, {p, {}, {}}}); return *this; }
  PathGeometry& CubicTo(Point c1, Point c2, Point end) { segments_.push_back({Verb::CubicTo, {c1, c2, end}}); return *this; }
  PathGeometry& Close() { segments_.push_back({Verb::Close, {}}); return *this; }
  const std::vector<Segment>& Segments() const { return segments_; }
  bool IsEmpty() const { return segments_.empty(); }
  /// The smallest rectangle holding every point of the path (control points included).
  Rect Bounds() const;
  /// The outline written in path markup ("M0,0 L10,10 Z"); what follows a fault is left out.
  static PathGeometry Parse(std::string_view markup);

 private:
  std::vector<Segment> segments_;
};

class DrawingContext {
 public:
  virtual ~DrawingContext() = default;

  virtual void FillRectangle(Rect rect, Color color, double cornerRadius = 0) = 0;
  /// Strokes inside `rect` with a line `thickness` wide.
  virtual void StrokeRectangle(Rect rect, Color color, double thickness, double cornerRadius = 0) = 0;
  /// One line of text whose line box starts at `origin` (its top-left corner).
  virtual void DrawText(Point origin, std::string_view text, const TextRunStyle& style) = 0;
  /// Where typed text goes: a caret of `height` at `top`. The terminal puts its cursor there.
  virtual void DrawCaret(Point top, double height, Color color) = 0;
  /// Marks `rect` as the keyboard focus (a dotted outline on a desktop, reversed cells in a terminal).
  virtual void DrawFocusRectangle(Rect rect, Color color) = 0;
  /// A picture by URI scaled into `rect`; a back end that cannot draw it shows its area.
  virtual void DrawImage(Rect rect, const std::string& source) = 0;
  virtual void FillPath(const PathGeometry& path, Color color) = 0;
  virtual void StrokePath(const PathGeometry& path, Color color, double thickness) = 0;

  /// Limits drawing to `rect` (intersected with the clip in force) until the matching PopClip.
  virtual void PushClip(Rect rect) = 0;
  virtual void PopClip() = 0;
  /// Multiplies the opacity of what follows until the matching PopOpacity.
  virtual void PushOpacity(double opacity) = 0;
  virtual void PopOpacity() = 0;
  /// Applies `transform` before the one in force until the matching PopTransform.
  virtual void PushTransform(const Matrix& transform) = 0;
  virtual void PopTransform() = 0;
  /// Whether nothing of `rect` (current coordinates) can show under the clip in force, so that the
  /// renderer may skip what lies there.
  virtual bool IsClippedOut(Rect rect) const = 0;
};

}  // namespace tarvolin::platform::ui::render
