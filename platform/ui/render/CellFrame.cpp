#include "platform/ui/render/CellFrame.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui::render {

namespace {
Rect Unite(Rect a, Rect b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  double left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
  return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

/// Where `element` lies in the window.
Rect WindowBounds(const UIElement& element) {
  Matrix toRoot = element.TransformToRoot();
  Size size = element.RenderSize();
  Point corners[] = {toRoot.Transform({0, 0}), toRoot.Transform({size.Width, 0}), toRoot.Transform({0, size.Height}),
                     toRoot.Transform({size.Width, size.Height})};
  double left = corners[0].X, right = corners[0].X, top = corners[0].Y, bottom = corners[0].Y;
  for (auto& c : corners) {
    left = std::min(left, c.X);
    right = std::max(right, c.X);
    top = std::min(top, c.Y);
    bottom = std::max(bottom, c.Y);
  }
  return {left, top, right - left, bottom - top};
}

std::shared_ptr<UIElement> Shared(const UIElement* element) {
  if (!element) return nullptr;
  return std::static_pointer_cast<UIElement>(const_cast<UIElement*>(element)->SharedFromThis());
}
}  // namespace

void CellFrame::Resize(int columns, int rows) {
  if (columns != grid_.Columns() || rows != grid_.Rows()) grid_.Resize(columns, rows);
  everything_ = true;
}

void CellFrame::AdvanceAnimation() {
  ++animationFrame_;
  for (auto& weak : animated_)
    if (auto element = weak.lock()) element->InvalidateRender();
}

CellRange CellFrame::Draw(Window& window, PointerState pointer) {
  Rect region = window.TakeDirtyRegion();
  if (everything_) region = window.Bounds();
  everything_ = false;

  // The pointer's looks are drawn on the control it is over and the ones around it that show it.
  auto pointerChanged = [&](std::weak_ptr<UIElement>& last, const UIElement* now, bool chain) {
    auto before = last.lock();
    if (before.get() == now) return;
    auto next = Shared(now);
    for (auto* element : {before.get(), next.get()}) {
      if (!element || element->OwningWindow() != &window) continue;
      region = Unite(region, WindowBounds(*element));
      for (auto* e = element->VisualParent(); chain && e; e = e->VisualParent())
        if (render::Renderer::ShowsPointer(*e)) region = Unite(region, WindowBounds(*e));
    }
    last = next;
  };
  pointerChanged(hovered_, pointer.Hovered, true);
  pointerChanged(pressed_, pointer.Pressed, true);
  pointerChanged(focused_, window.FocusedElement().get(), false);
  if (region.IsEmpty()) return {};

  // Whole cells, and whole wide characters where the edge would cut one in two.
  CellRange cells{static_cast<int>(std::floor(region.X / CellGrid::kCellWidth)),
                  static_cast<int>(std::floor(region.Y / CellGrid::kCellHeight)),
                  static_cast<int>(std::ceil(region.Right() / CellGrid::kCellWidth)),
                  static_cast<int>(std::ceil(region.Bottom() / CellGrid::kCellHeight))};
  cells = {std::max(0, cells.Left), std::max(0, cells.Top), std::min(grid_.Columns(), cells.Right),
           std::min(grid_.Rows(), cells.Bottom)};
  if (cells.IsEmpty()) return {};
  for (int r = cells.Top; r < cells.Bottom; ++r) {
    if (cells.Left > 0 && grid_.At(cells.Left, r).IsContinuation()) cells.Left = cells.Left - 1;
    if (cells.Right < grid_.Columns() && grid_.At(cells.Right, r).IsContinuation()) cells.Right = cells.Right + 1;
  }

  grid_.Clear(cells);
  Rect clip{cells.Left * CellGrid::kCellWidth, cells.Top * CellGrid::kCellHeight,
            (cells.Right - cells.Left) * CellGrid::kCellWidth, (cells.Bottom - cells.Top) * CellGrid::kCellHeight};
  CellGridDrawingContext context(grid_);
  context.PushClip(clip);
  renderer_.SetAnimationFrame(animationFrame_);
  renderer_.Render(window, context, pointer);
  context.PopClip();

  // What moves by itself: those drawn now, and those drawn before that lay outside this frame.
  std::erase_if(animated_, [&](const std::weak_ptr<UIElement>& weak) {
    auto element = weak.lock();
    if (!element || element->OwningWindow() != &window) return true;
    Rect bounds = WindowBounds(*element);
    return bounds.Right() > clip.X && bounds.X < clip.Right() && bounds.Bottom() > clip.Y && bounds.Y < clip.Bottom();
  });
  for (auto* element : renderer_.AnimatedElements()) {
    bool known = std::any_of(animated_.begin(), animated_.end(), [&](auto& weak) { return weak.lock().get() == element; });
    if (!known) animated_.push_back(Shared(element));
  }
  return cells;
}

}  // namespace tarvolin::platform::ui::render
