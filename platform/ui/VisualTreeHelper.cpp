/*
 * Answers queries about the element tree: children and parents, the elements under a point, and
 * the open popups. The last two share one walk that skips collapsed subtrees, orders siblings by Z
 * index and puts the children of open popups in later layers. Hit testing collects in that drawing
 * order and reverses the result, so the topmost element comes first, while the popup list stays
 * bottom to top.
 */
#include "platform/ui/VisualTreeHelper.h"

#include <algorithm>
#include <functional>

#include "platform/core/Exceptions.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

namespace {
// Null throws, but an object that is not a UIElement gives null, which callers treat as having no
// children and no parent.
const UIElement* AsElement(const DependencyObject* reference) {
  if (!reference) throw ArgumentNullException("reference");
  return dynamic_cast<const UIElement*>(reference);
}

/// Visits the element and everything drawn with it, in drawing order (later = on top). Open popups'
/// children are drawn above the whole tree, in the order their popups were met.
void VisitInDrawingOrder(const UIElement& root, const std::function<void(const UIElement&)>& visit) {
  // The list grows while it is being walked, so it is indexed instead of iterated: push_back may
  // move its storage. A popup opened inside another popup's child lands in a still later layer.
  std::vector<const UIElement*> layers{&root};
  for (std::size_t layer = 0; layer < layers.size(); ++layer) {
    std::function<void(const UIElement&)> walk = [&](const UIElement& element) {
      // Returning here drops the whole subtree, including open popups inside it.
      if (element.Visibility() == Visibility::Collapsed) return;
      visit(element);
      std::vector<std::shared_ptr<UIElement>> children;
      for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i) children.push_back(element.VisualChild(i));
      // The sort works on a copy, leaving the element's own order alone. Being stable, it keeps
      // tree order for equal indices: Z indices 0, 1, 0 draw as first, third, second.
      std::stable_sort(children.begin(), children.end(),
                       [](const auto& a, const auto& b) { return Canvas::GetZIndex(*a) < Canvas::GetZIndex(*b); });
      for (auto& child : children) walk(*child);
      // A popup's child is not among its visual children, so the loop above does not reach it.
      if (auto popup = dynamic_cast<const Popup*>(&element); popup && popup->IsOpen() && popup->Child())
        layers.push_back(popup->Child().get());
    };
    walk(*layers[layer]);
  }
}
}  // namespace

int VisualTreeHelper::GetChildrenCount(const DependencyObject* reference) {
  auto element = AsElement(reference);
  return element ? static_cast<int>(element->VisualChildrenCount()) : 0;
}

std::shared_ptr<DependencyObject> VisualTreeHelper::GetChild(const DependencyObject* reference, int childIndex) {
  auto element = AsElement(reference);
  if (!element || childIndex < 0 || static_cast<std::size_t>(childIndex) >= element->VisualChildrenCount())
    throw ArgumentOutOfRangeException("childIndex");
  return element->VisualChild(static_cast<std::size_t>(childIndex));
}

// For the child of a popup this returns the popup.
std::shared_ptr<DependencyObject> VisualTreeHelper::GetParent(const DependencyObject* reference) {
  auto element = AsElement(reference);
  if (!element || !element->VisualParent()) return nullptr;
  return element->VisualParent()->SharedFromThis();
}

std::vector<std::shared_ptr<UIElement>> VisualTreeHelper::FindElementsInHostCoordinates(Point point,
                                                                                        const UIElement* subtree) {
  std::vector<std::shared_ptr<UIElement>> hits;
  auto test = [&](const UIElement& e) {
    // Returning ends the test for this element only; the walk still visits its children, which is
    // why the loop below checks the ancestors too.
    if (!e.IsHitTestVisible()) return;
    Matrix toRoot = e.TransformToRoot();
    // A transform without an inverse, such as a scale to zero, leaves no area to hit.
    if (!toRoot.HasInverse()) return;
    Point local = toRoot.Inverse().Transform(point);
    auto size = e.RenderSize();
    // The right and bottom edges are outside: a width of 100 accepts X from 0 up to but not
    // including 100, so neighbours do not both claim a shared edge. The negated form also rejects
    // NaN coordinates.
    if (!(local.X >= 0 && local.Y >= 0 && local.X < size.Width && local.Y < size.Height)) return;
    // A scroll viewer shows its content only inside itself: what is scrolled out of it is not there.
    // An element that takes no hits takes none for what it holds either.
    for (auto* outer = e.VisualParent(); outer; outer = outer->VisualParent()) {
      // Checked before the popup test below, so a popup that takes no hits also blocks its child,
      // while ancestors beyond the popup are not consulted.
      if (!outer->IsHitTestVisible()) return;
      if (dynamic_cast<const Popup*>(outer)) break;  // a popup's child is drawn above, unclipped
      if (!dynamic_cast<const ScrollViewer*>(outer)) continue;
      Matrix viewerToRoot = outer->TransformToRoot();
      if (!viewerToRoot.HasInverse()) return;
      // The point is mapped into the viewer's own coordinates, so a transformed viewer clips by
      // its transformed shape.
      Point inViewer = viewerToRoot.Inverse().Transform(point);
      auto viewport = outer->RenderSize();
      if (inViewer.X < 0 || inViewer.Y < 0 || inViewer.X >= viewport.Width || inViewer.Y >= viewport.Height) return;
    }
    hits.push_back(std::static_pointer_cast<UIElement>(const_cast<UIElement&>(e).SharedFromThis()));
  };
  // The point is in root coordinates even when a subtree is given, and ancestors above the subtree
  // still clip or block hits.
  if (subtree) {
    VisitInDrawingOrder(*subtree, test);
  } else {
    auto window = Window::Current();
    if (auto content = window->Content()) VisitInDrawingOrder(*content, test);
    // Root popups are walked after the content, so they count as lying above it.
    for (auto& popup : window->RootPopups()) VisitInDrawingOrder(*popup, test);
  }
  std::reverse(hits.begin(), hits.end());
  return hits;
}

// Popups are listed in drawing order, the topmost last. A popup inside a collapsed element is left
// out even when open, and one nested in an open popup's child is found through the later layers.
std::vector<std::shared_ptr<Popup>> VisualTreeHelper::GetOpenPopups(const Window& window) {
  std::vector<std::shared_ptr<Popup>> popups;
  auto collect = [&](const UIElement& e) {
    if (auto popup = dynamic_cast<const Popup*>(&e); popup && popup->IsOpen())
      popups.push_back(std::static_pointer_cast<Popup>(const_cast<Popup*>(popup)->SharedFromThis()));
  };
  if (auto content = window.Content()) VisitInDrawingOrder(*content, collect);
  for (auto& popup : window.RootPopups()) VisitInDrawingOrder(*popup, collect);
  return popups;
}

}  // namespace tarvolin::platform::ui
