// Areas of a window for repainting: where an element lies in its window, and the union and overlap of
// two areas. Window::TakeDirtyRegion and the RepaintTracker share them.
#pragma once

#include "platform/ui/Matrix.h"
#include "platform/ui/Rect.h"

namespace tarvolin::platform::ui {
class UIElement;
}

namespace tarvolin::platform::ui::detail {

/// Where `element` lies in its window (the root's coordinates): the box around its rendered area,
/// also when a transform rotates or scales it. Empty when the element has no area.
Rect BoundsInWindow(const UIElement& element);
/// The same, as if the element's render transform were `renderTransform`.
Rect BoundsInWindow(const UIElement& element, const Matrix& renderTransform);
/// The smallest rectangle that holds both (an empty one adds nothing).
Rect Unite(const Rect& a, const Rect& b);
/// What both cover; empty when they do not overlap.
Rect Overlap(const Rect& a, const Rect& b);

}  // namespace tarvolin::platform::ui::detail
