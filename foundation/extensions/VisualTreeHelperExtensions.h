// Queries over the element tree: lazy walks over children, descendants (breadth-first), ancestors and
// siblings, typed filters over them, children in z-order, and where an element lies relative to another
// (by default the window's content). Walks go through the platform's VisualTreeHelper, except that a
// popup contributes its Child. Each walk reads the tree as it is enumerated, re-reading child counts
// at every step, so changes made meanwhile are seen and removed children never overrun the walk.
//
// A null start is an argument error, except for the descendant walks, whose sequence is then empty.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/extensions/LazySequence.h"
#include "foundation/extensions/ZOrderedChild.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/Point.h"
#include "platform/ui/Rect.h"

namespace tarvolin::foundation {

class VisualTreeHelperExtensions {
 public:
  using Node = std::shared_ptr<platform::ui::DependencyObject>;

  static LazySequence<Node> GetChildren(const Node& parent);
  /// The element children of `parent` ordered by Canvas z-index, then by position.
  static LazySequence<std::shared_ptr<platform::ui::UIElement>> GetChildrenByZIndex(const Node& parent);
  static LazySequence<Node> GetDescendants(const Node& start);
  static LazySequence<Node> GetAncestors(const Node& start);
  /// The children of `start`'s parent, `start` included; just `start` when it has no parent.
  static LazySequence<Node> GetSiblings(const Node& start);

  template <typename T>
  static LazySequence<std::shared_ptr<T>> GetDescendantsOfType(const Node& start) {
    return OfType<T>(GetDescendants(start));
  }
  template <typename T>
  static std::shared_ptr<T> GetFirstDescendantOfType(const Node& start) {
    for (auto& node : GetDescendants(start))
      if (auto typed = std::dynamic_pointer_cast<T>(node)) return typed;
    return nullptr;
  }
  template <typename T>
  static LazySequence<std::shared_ptr<T>> GetAncestorsOfType(const Node& start) {
    return OfType<T>(GetAncestors(start));
  }
  template <typename T>
  static std::shared_ptr<T> GetFirstAncestorOfType(const Node& start) {
    for (auto& node : GetAncestors(start))
      if (auto typed = std::dynamic_pointer_cast<T>(node)) return typed;
    return nullptr;
  }

  /// Whether the current window's content is an ancestor of `element` (the content itself is not
  /// counted as being in the tree).
  static bool IsInVisualTree(const Node& element);
  /// The point `origin` (in fractions of `element`'s own size) of `element`, in `relativeTo`'s
  /// coordinates; `relativeTo` defaults to the window's content. Throws InvalidOperationException
  /// "Element not in visual tree." when there is no such content or it is not an ancestor.
  static platform::ui::Point GetPosition(const std::shared_ptr<platform::ui::FrameworkElement>& element,
                                         platform::ui::Point origin = {},
                                         std::shared_ptr<platform::ui::FrameworkElement> relativeTo = nullptr);
  /// The axis-aligned bounds of `element` in `relativeTo`'s coordinates (transforms included).
  static platform::ui::Rect GetBoundingRect(const std::shared_ptr<platform::ui::FrameworkElement>& element,
                                            std::shared_ptr<platform::ui::FrameworkElement> relativeTo = nullptr);

 private:
  template <typename T>
  static LazySequence<std::shared_ptr<T>> OfType(LazySequence<Node> nodes) {
    return LazySequence<std::shared_ptr<T>>([nodes]() -> Generator<std::shared_ptr<T>> {
      for (auto& node : nodes)
        if (auto typed = std::dynamic_pointer_cast<T>(node)) co_yield typed;
    });
  }
  static std::shared_ptr<platform::ui::FrameworkElement> ResolveRelativeTo(
      const std::shared_ptr<platform::ui::FrameworkElement>& element,
      std::shared_ptr<platform::ui::FrameworkElement> relativeTo);
};

}  // namespace tarvolin::foundation
