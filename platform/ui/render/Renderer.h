// Draws a window: its content, then its open popups in the order they opened, each element through a
// DrawingContext. The renderer reads layout and never changes it. How each kind of element looks
// without a template (buttons, boxes, lists, progress) lives here once for every back end; elements
// with a template are drawn from their template's elements. The pointer state (hover, pressed) comes
// from the input layer; focus and enabled state from the elements.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/render/DrawingContext.h"

namespace tarvolin::platform::ui {
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui::render {

/// The colours of elements that set none, and how focus shows.
struct RenderTheme {
  Color WindowBackground{255, 24, 24, 24};
  Color Text{255, 230, 230, 230};
  Color DisabledText{255, 120, 120, 120};
  Color PlaceholderText{255, 150, 150, 150};
  Color Accent{255, 0, 112, 208};  // white text on it: 5:1
  Color AccentText{255, 255, 255, 255};
  Color ControlBackground{255, 58, 58, 58};
  Color ControlHover{255, 78, 78, 78};
  Color ControlPressed{255, 100, 100, 100};
  Color InputBackground{255, 36, 36, 36};
  Color InputBorder{255, 120, 120, 120};
  Color Track{255, 70, 70, 70};
  Color Focus{255, 255, 255, 255};
  Color Overlay{160, 0, 0, 0};
  /// Whether the focused control is outlined however it got the focus (a click, code), not only from
  /// the keyboard: a thin outline in a window always shows which control Enter presses, where a
  /// terminal's whole control in reverse video would only make a click look like a mistake.
  bool OutlineEveryFocus = false;
};

/// What the input layer knows that drawing shows.
struct PointerState {
  const UIElement* Hovered = nullptr;
  const UIElement* Pressed = nullptr;
};

class Renderer {
 public:
  explicit Renderer(RenderTheme theme = {}) : theme_(theme) {}
  const RenderTheme& Theme() const { return theme_; }
  /// Draws with `theme` from the next Render on (the presenter repaints everything after it).
  void SetTheme(RenderTheme theme) { theme_ = theme; }

  /// Draws the whole window on `context` (which covers the window's bounds).
  void Render(const Window& window, DrawingContext& context, PointerState pointer = {}) const;
  /// Draws `element` and its subtree at the context's current transform.
  void RenderElement(const UIElement& element, DrawingContext& context, PointerState pointer = {}) const;

  /// The frame counter that indeterminate progress and rings animate by; the presenter advances it.
  void SetAnimationFrame(unsigned frame) { frame_ = frame; }
  /// Whether the last Render drew something that moves by itself (indeterminate progress, a ring).
  bool Animated() const { return animated_; }
  /// The elements the last Render (or RenderElement) drew that move by themselves; a presenter that
  /// draws only what changed asks them to be drawn again at each animation step.
  const std::vector<const UIElement*>& AnimatedElements() const { return animatedElements_; }
  /// Whether `element` looks different while the pointer is over it or presses it (the hover and
  /// pressed looks are drawn from PointerState, which no property change announces).
  static bool ShowsPointer(const UIElement& element);

 private:
  struct Inherited;
  void Draw(const UIElement& element, DrawingContext& context, const Inherited& inherited) const;
  void DrawSelf(const UIElement& element, DrawingContext& context, Inherited& inherited) const;
  void DrawChildren(const UIElement& element, DrawingContext& context, const Inherited& inherited) const;

  RenderTheme theme_;
  unsigned frame_ = 0;
  mutable bool animated_ = false;
  mutable std::vector<const UIElement*> animatedElements_;
};

}  // namespace tarvolin::platform::ui::render
