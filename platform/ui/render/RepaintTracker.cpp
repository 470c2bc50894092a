/*
 * Works out which part of a window must be drawn again and keeps the animated elements alive
 * between partial frames. TakeRegion comes before drawing and joins the window's dirty region with
 * the places where hover, press or focus changed; Drawn follows the Render and updates the list
 * that AdvanceAnimation invalidates. Elements are held weakly, so tracking does not prolong their
 * lives.
 */
#include "platform/ui/render/RepaintTracker.h"

#include <algorithm>

#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/WindowArea.h"

namespace tarvolin::platform::ui::render {

namespace {
std::shared_ptr<UIElement> Shared(const UIElement* element) {
  if (!element) return nullptr;
  return std::static_pointer_cast<UIElement>(const_cast<UIElement*>(element)->SharedFromThis());
}
}  // namespace

Rect RepaintTracker::TakeRegion(Window& window, PointerState pointer) {
  // Taken even when everything is repainted, so that no old region is left for the next frame.
  Rect region = window.TakeDirtyRegion();
  if (everything_) region = window.Bounds();
  everything_ = false;

  // The pointer's looks are drawn on the control it is over and the ones around it that show it.
  auto changed = [&](std::weak_ptr<UIElement>& last, const UIElement* now, bool chain) {
    auto before = last.lock();
    if (before.get() == now) return;
    auto next = Shared(now);
    // Both the element left and the one entered, since each changes its look.
    for (auto* element : {before.get(), next.get()}) {
      if (!element || element->OwningWindow() != &window) continue;
      region = detail::Unite(region, detail::BoundsInWindow(*element));
      for (auto* e = element->VisualParent(); chain && e; e = e->VisualParent())
        if (Renderer::ShowsPointer(*e)) region = detail::Unite(region, detail::BoundsInWindow(*e));
    }
    last = next;
  };
  changed(hovered_, pointer.Hovered, true);
  changed(pressed_, pointer.Pressed, true);
  // Focus shows on the element itself, so its ancestors are not added.
  changed(focused_, window.FocusedElement().get(), false);
  return detail::Overlap(region, window.Bounds());
}

void RepaintTracker::Drawn(const Window& window, const Renderer& renderer, Rect painted) {
  // What moves by itself: those drawn now, and those drawn before that lay outside this frame.
  std::erase_if(animated_, [&](const std::weak_ptr<UIElement>& weak) {
    auto element = weak.lock();
    if (!element || element->OwningWindow() != &window) return true;
    // An element in the painted area is dropped because the renderer has just reported it again if
    // it still moves.
    return !detail::Overlap(detail::BoundsInWindow(*element), painted).IsEmpty();
  });
  for (auto* element : renderer.AnimatedElements()) {
    // One that was kept may be reported too; it must not be listed twice.
    bool known = std::any_of(animated_.begin(), animated_.end(), [&](auto& weak) { return weak.lock().get() == element; });
    if (!known) animated_.push_back(Shared(element));
  }
}

void RepaintTracker::AdvanceAnimation() {
  ++animationFrame_;
  for (auto& weak : animated_)
    if (auto element = weak.lock()) element->InvalidateRender();
}

}  // namespace tarvolin::platform::ui::render
