// The children of a panel, in order. Adding makes the element a visual child of the panel (an element
// has at most one parent); removing takes it out of the tree.
#pragma once

#include <memory>
#include <vector>

namespace tarvolin::platform::ui {

class Panel;
class UIElement;

class UIElementCollection {
 public:
  explicit UIElementCollection(Panel& owner) : owner_(&owner) {}
  UIElementCollection(const UIElementCollection&) = delete;
  UIElementCollection& operator=(const UIElementCollection&) = delete;

  std::size_t Size() const;
  std::shared_ptr<UIElement> GetAt(std::size_t index) const;
  /// The index of `element`, or -1.
  int IndexOf(const UIElement* element) const;
  void Append(const std::shared_ptr<UIElement>& element);
  void InsertAt(std::size_t index, const std::shared_ptr<UIElement>& element);
  void RemoveAt(std::size_t index);
  /// Removes `element`; false when it is not a child.
  bool Remove(const UIElement* element);
  void Clear();
  /// A copy of the children, safe to iterate while the collection changes.
  std::vector<std::shared_ptr<UIElement>> ToVector() const;

 private:
  Panel* owner_;
};

}  // namespace tarvolin::platform::ui
