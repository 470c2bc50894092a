// Draws a window on a cell grid frame after frame, each time only where something changed (as the
// RepaintTracker finds it): it blanks those cells and draws the window there, clipped to them, so
// elements elsewhere are not even visited. The terminal back end hands the cells drawn to the
// terminal; benchmarks and tests use it the same way without one.
//
// Everything runs on the UI thread of the window it draws.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/render/CellGrid.h"
#include "platform/ui/render/RepaintTracker.h"
#include "platform/ui/render/Renderer.h"

namespace tarvolin::platform::ui {
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui::render {

class CellFrame {
 public:
  explicit CellFrame(RenderTheme theme = {}) : renderer_(theme) {}

  const CellGrid& Grid() const { return grid_; }
  const render::Renderer& Renderer() const { return renderer_; }

  /// Sizes the grid; the next Draw draws every cell.
  void Resize(int columns, int rows);
  /// The next Draw draws every cell (after the screen was handed to someone else, say).
  void InvalidateAll() { repaint_.InvalidateAll(); }

  /// Lays the window out and draws what changed since the last call; returns the cells drawn (empty
  /// when nothing changed, and then the grid is untouched).
  CellRange Draw(Window& window, PointerState pointer = {});

  /// Whether something on screen moves by itself, so that AdvanceAnimation should be called now and then.
  bool Animating() const { return repaint_.Animating(); }
  /// The next animation step: what moves by itself asks to be drawn again.
  void AdvanceAnimation() { repaint_.AdvanceAnimation(); }
  /// The step the frame draws animations at.
  unsigned AnimationFrame() const { return repaint_.AnimationFrame(); }

 private:
  render::Renderer renderer_;
  CellGrid grid_;
  RepaintTracker repaint_;
};

}  // namespace tarvolin::platform::ui::render
