// What the next frame of a window must repaint, for back ends that keep the last frame and repaint
// only where something changed. The window gathers what its elements changed (Window::TakeDirtyRegion:
// properties that affect drawing, elements that moved, came or went); the tracker adds what no
// property announces: the elements whose pointer or focus looks changed since the last frame, and at
// each animation step the elements that animate by themselves (as the renderer reported them).
// The terminal's cell frame and the desktop window both repaint through it.
//
// Everything runs on the UI thread of the window it tracks.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Rect.h"
#include "platform/ui/render/Renderer.h"

namespace tarvolin::platform::ui {
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui::render {

class RepaintTracker {
 public:
  /// The next frame repaints the whole window (the first, after a resize, after the screen was
  /// handed to someone else).
  void InvalidateAll() { everything_ = true; }

  /// Lays the window out and returns the area the frame must repaint, in window coordinates (empty
  /// when nothing changed), and starts gathering anew.
  Rect TakeRegion(Window& window, PointerState pointer);

  /// After a frame: `renderer` drew the window inside `painted`. What animates by itself there is
  /// remembered (and what animated there before but no longer does is forgotten).
  void Drawn(const Window& window, const Renderer& renderer, Rect painted);

  /// Whether something on screen moves by itself, so that AdvanceAnimation should be called now and then.
  bool Animating() const { return !animated_.empty(); }
  /// The next animation step: what moves by itself asks to be drawn again.
  void AdvanceAnimation();
  /// The step frames draw animations at.
  unsigned AnimationFrame() const { return animationFrame_; }

 private:
  bool everything_ = true;
  unsigned animationFrame_ = 0;
  std::weak_ptr<UIElement> hovered_, pressed_, focused_;
  std::vector<std::weak_ptr<UIElement>> animated_;
};

}  // namespace tarvolin::platform::ui::render
