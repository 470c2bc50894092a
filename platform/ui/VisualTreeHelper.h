// Queries over the element tree: children by index, parents (a popup for the popup's child), and hit
// testing in window coordinates. Only elements are tree nodes; for any other dependency object the
// child count is 0 and the parent is null.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Point.h"

namespace tarvolin::platform::ui {

class DependencyObject;
class Popup;
class UIElement;
class Window;

class VisualTreeHelper {
 public:
  /// Throws ArgumentNullException("reference") for a null reference.
  static int GetChildrenCount(const DependencyObject* reference);
  /// Throws ArgumentOutOfRangeException("childIndex") when there is no such child.
  static std::shared_ptr<DependencyObject> GetChild(const DependencyObject* reference, int childIndex);
  static std::shared_ptr<DependencyObject> GetParent(const DependencyObject* reference);

  /// The visible, hit-testable elements under `point` (window coordinates), topmost first, within
  /// `subtree` (the whole window, popup layer included, when null).
  static std::vector<std::shared_ptr<UIElement>> FindElementsInHostCoordinates(Point point, const UIElement* subtree);
  /// The open popups of the window: in its tree and in its popup layer.
  static std::vector<std::shared_ptr<Popup>> GetOpenPopups(const Window& window);
};

}  // namespace tarvolin::platform::ui
