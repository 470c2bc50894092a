/*
 * Works out where elements lie in the window and combines such areas. Both BoundsInWindow
 * overloads build a matrix from the element to the root and pass it with the rendered size to
 * BoxThrough. Rect::Empty() stands for no area, and Unite and Overlap test for it before comparing
 * edges.
 */
#include "platform/ui/detail/WindowArea.h"

#include <algorithm>

#include "platform/ui/UIElement.h"

namespace tarvolin::platform::ui::detail {

namespace {
Rect BoxThrough(const Matrix& toRoot, Size size) {
  if (size.Width <= 0 || size.Height <= 0) return Rect::Empty();
  // A rotation can make any corner the outermost, so all four count: 10 by 20 turned by 90 degrees
  // can span X -20 to 0 and Y 0 to 10.
  Point corners[] = {toRoot.Transform({0, 0}), toRoot.Transform({size.Width, 0}), toRoot.Transform({0, size.Height}),
                     toRoot.Transform({size.Width, size.Height})};
  double left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
  for (const auto& corner : corners) {
    left = std::min(left, corner.X), right = std::max(right, corner.X);
    top = std::min(top, corner.Y), bottom = std::max(bottom, corner.Y);
  }
  return {left, top, right - left, bottom - top};
}
}  // namespace

Rect BoundsInWindow(const UIElement& element) { return BoxThrough(element.TransformToRoot(), element.RenderSize()); }

Rect BoundsInWindow(const UIElement& element, const Matrix& renderTransform) {
  Size size = element.RenderSize();
  Point origin = element.RenderTransformOrigin();
  double ox = origin.X * size.Width, oy = origin.Y * size.Height;
  // Factors apply from left to right: the render transform around its origin, then the layout
  // offset, then the parents.
  Matrix toRoot = Matrix::Translation(-ox, -oy) * renderTransform * Matrix::Translation(ox, oy) *
                  Matrix::Translation(element.LayoutOffset().X, element.LayoutOffset().Y);
  if (auto* parent = element.VisualParent()) toRoot = toRoot * parent->TransformToRoot();
  return BoxThrough(toRoot, size);
}

Rect Unite(const Rect& a, const Rect& b) {
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  double left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
  return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

Rect Overlap(const Rect& a, const Rect& b) {
  if (a.IsEmpty() || b.IsEmpty()) return Rect::Empty();
  double left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
  double right = std::min(a.Right(), b.Right()), bottom = std::min(a.Bottom(), b.Bottom());
  // Areas that merely touch do not overlap: X ranges 0 to 10 and 10 to 20 give left 10 and right
  // 10.
  if (right <= left || bottom <= top) return Rect::Empty();
  return {left, top, right - left, bottom - top};
}

}  // namespace tarvolin::platform::ui::detail
