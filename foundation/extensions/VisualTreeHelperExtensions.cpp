/*
 * Walks the visual tree as lazy sequences and uses the ancestor walk to place one element relative
 * to another. ChildrenOf and ExpansionOf treat a popup's Child as its child node; the walks build
 * on them or on VisualTreeHelper::GetParent. Each sequence holds a shared pointer to its starting
 * node and reads the tree during enumeration, so changes made before a step can show in it.
 * GetPosition and GetBoundingRect follow the same order: design mode, reference element, identity,
 * ancestor test, transform.
 */
#include "foundation/extensions/VisualTreeHelperExtensions.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/Popup.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"

namespace tarvolin::foundation {

using platform::ui::DependencyObject;
using platform::ui::FrameworkElement;
using platform::ui::Point;
using platform::ui::Popup;
using platform::ui::Rect;
using platform::ui::UIElement;
using platform::ui::VisualTreeHelper;
using Node = VisualTreeHelperExtensions::Node;

namespace {
const char* const NotInVisualTree = "Element not in visual tree.";

/// The children of one node, read one step at a time.
Generator<Node> ChildrenOf(Node parent) {
  // A popup without a child falls through to its ordinary visual children here, whereas
  // ExpansionOf yields nothing for it.
  if (auto popup = std::dynamic_pointer_cast<Popup>(parent)) {
    if (auto child = popup->Child()) {
      co_yield std::static_pointer_cast<DependencyObject>(child);
      co_return;
    }
  }
  // The count is read again at each step, so children added or removed during enumeration affect
  // where the loop ends.
  for (int i = 0; i < VisualTreeHelper::GetChildrenCount(parent.get()); ++i)
    co_yield VisualTreeHelper::GetChild(parent.get(), i);
}

/// What a node contributes to a descendant walk: a popup only its child (nothing without one).
Generator<Node> ExpansionOf(Node node) {
  if (auto popup = std::dynamic_pointer_cast<Popup>(node)) {
    if (auto child = popup->Child()) co_yield std::static_pointer_cast<DependencyObject>(child);
    co_return;
  }
  for (int i = 0; i < VisualTreeHelper::GetChildrenCount(node.get()); ++i)
    co_yield VisualTreeHelper::GetChild(node.get(), i);
}

void Require(const Node& node, const char* name) {
  if (!node) throw platform::ArgumentNullException(name);
}
}  // namespace

LazySequence<Node> VisualTreeHelperExtensions::GetChildren(const Node& parent) {
  // Checked outside the lambda, so a null parent throws at the call and not at the first element.
  Require(parent, "parent");
  return LazySequence<Node>([parent] { return ChildrenOf(parent); });
}

LazySequence<std::shared_ptr<UIElement>> VisualTreeHelperExtensions::GetChildrenByZIndex(const Node& parent) {
  Require(parent, "parent");
  // The lambda is a coroutine that reads its captures through the closure stored in the
  // LazySequence, so the sequence must outlive its iterators. The same holds for the other
  // coroutine lambdas below.
  return LazySequence<std::shared_ptr<UIElement>>([parent]() -> Generator<std::shared_ptr<UIElement>> {
    std::vector<ZOrderedChild<std::shared_ptr<UIElement>>> records;
    std::int32_t index = 0;
    // All children are collected before the first is yielded, since sorting needs the full set.
    // Nodes that are not UIElements are skipped and take no index.
    for (auto& node : GetChildren(parent))
      if (auto element = std::dynamic_pointer_cast<UIElement>(node))
        records.push_back({index++, platform::ui::Canvas::GetZIndex(*element), element});
    // Lower ZIndex comes first and ties keep child order: A, B, C with ZIndex 1, 0, 1 come out as
    // B, A, C.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
      return a.ZIndex != b.ZIndex ? a.ZIndex < b.ZIndex : a.Index < b.Index;
    });
    for (auto& record : records) co_yield record.Child;
  });
}

LazySequence<Node> VisualTreeHelperExtensions::GetDescendants(const Node& start) {
  // Breadth-first, without the start itself: for a start with children B and C, where B has a
  // child D, the order is B, C, D.
  return LazySequence<Node>([start]() -> Generator<Node> {
    // A null start gives an empty sequence, unlike the other walks, which throw.
    if (!start) co_return;
    std::deque<Node> queue;
    for (auto gen = ExpansionOf(start); gen.Next();) {
      queue.push_back(gen.Current());
      co_yield gen.Current();
    }
    while (!queue.empty()) {
      // A node's children are read only when it leaves the queue, so the consumer may still change
      // them after receiving the node.
      auto node = queue.front();
      queue.pop_front();
      for (auto gen = ExpansionOf(node); gen.Next();) {
        auto child = gen.Current();
        co_yield child;
        queue.push_back(child);
      }
    }
  });
}

LazySequence<Node> VisualTreeHelperExtensions::GetAncestors(const Node& start) {
  Require(start, "start");
  return LazySequence<Node>([start]() -> Generator<Node> {
    // Begins above the start, so the start is not among its own ancestors; a null parent ends the
    // walk.
    for (auto parent = VisualTreeHelper::GetParent(start.get()); parent; parent = VisualTreeHelper::GetParent(parent.get()))
      co_yield parent;
  });
}

LazySequence<Node> VisualTreeHelperExtensions::GetSiblings(const Node& start) {
  Require(start, "start");
  return LazySequence<Node>([start]() -> Generator<Node> {
    auto parent = VisualTreeHelper::GetParent(start.get());
    // A node without a parent is its own only sibling. Below, the start is not filtered out of its
    // parent's children either.
    if (!parent) {
      co_yield start;
      co_return;
    }
    // Through GetChildren, so that the child of a popup is its own sibling rather than nobody's.
    for (auto gen = ChildrenOf(parent); gen.Next();) co_yield gen.Current();
  });
}

bool VisualTreeHelperExtensions::IsInVisualTree(const Node& element) {
  if (platform::ui::DesignMode::DesignModeEnabled()) return false;
  auto window = platform::ui::Window::Current();
  auto content = window ? window->Content() : nullptr;
  if (!content) return false;
  // GetAncestors throws for a null element, but this is reached only outside design mode and with
  // window content present; before that the answer is false.
  for (auto& ancestor : GetAncestors(element))
    if (ancestor.get() == content.get()) return true;
  return false;
}

std::shared_ptr<FrameworkElement> VisualTreeHelperExtensions::ResolveRelativeTo(
    const std::shared_ptr<FrameworkElement>& element, std::shared_ptr<FrameworkElement> relativeTo) {
  if (!element) throw platform::ArgumentNullException("element");
  // Without a given reference, the current window's content serves, provided it is a
  // FrameworkElement.
  if (!relativeTo) {
    auto window = platform::ui::Window::Current();
    relativeTo = window ? std::dynamic_pointer_cast<FrameworkElement>(window->Content()) : nullptr;
    if (!relativeTo) throw platform::InvalidOperationException(NotInVisualTree);
  }
  return relativeTo;
}

Point VisualTreeHelperExtensions::GetPosition(const std::shared_ptr<FrameworkElement>& element, Point origin,
                                              std::shared_ptr<FrameworkElement> relativeTo) {
  // Tested before the arguments, so in design mode even a null element gives a default point.
  if (platform::ui::DesignMode::DesignModeEnabled()) return {};
  relativeTo = ResolveRelativeTo(element, std::move(relativeTo));
  // The origin is a point of the element (fractions of its own size), carried into the reference's
  // coordinates.
  Point absolute{element->ActualWidth() * origin.X, element->ActualHeight() * origin.Y};
  // An origin of {0.5, 0.5} in a 200 by 100 element gives {100, 50}. Identity needs its own case
  // because the ancestor test below would reject the element itself.
  if (element == relativeTo) return absolute;
  bool isAncestor = false;
  for (auto& ancestor : GetAncestors(element)) isAncestor = isAncestor || ancestor.get() == relativeTo.get();
  if (!isAncestor) throw platform::InvalidOperationException(NotInVisualTree);
  return element->TransformToVisual(relativeTo.get()).Transform(absolute);
}

Rect VisualTreeHelperExtensions::GetBoundingRect(const std::shared_ptr<FrameworkElement>& element,
                                                 std::shared_ptr<FrameworkElement> relativeTo) {
  if (platform::ui::DesignMode::DesignModeEnabled()) return Rect::Empty();
  relativeTo = ResolveRelativeTo(element, std::move(relativeTo));
  // In its own coordinates the element starts at 0, 0, so no transform is needed.
  if (element == relativeTo) return {0, 0, relativeTo->ActualWidth(), relativeTo->ActualHeight()};
  bool isAncestor = false;
  for (auto& ancestor : GetAncestors(element)) isAncestor = isAncestor || ancestor.get() == relativeTo.get();
  if (!isAncestor) throw platform::InvalidOperationException(NotInVisualTree);
  auto transform = element->TransformToVisual(relativeTo.get());
  double w = element->ActualWidth(), h = element->ActualHeight();
  // Infinite starting bounds let the first corner set all four values.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  // All four corners are needed because a rotation changes which one is outermost. A 100 by 50
  // element turned by x' = -y, y' = x has corners at {0, 0}, {0, 100}, {-50, 0} and {-50, 100},
  // giving the rectangle {-50, 0, 50, 100}.
  for (Point corner : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
    auto p = transform.Transform(corner);
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
    maxX = std::max(maxX, p.X);
    maxY = std::max(maxY, p.Y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace tarvolin::foundation
