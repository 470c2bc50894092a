/*
 * Keeps a panel's children in order and places those of a Canvas. The collection stores nothing
 * itself: each call reads or changes the owning panel's visual child list, so the two cannot drift
 * apart. Drawing order is worked out separately from a copy of that list, and Canvas reads its
 * attached properties from each child while arranging.
 */
#include "platform/ui/Panel.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/ui/Canvas.h"

namespace tarvolin::platform::ui {

const DependencyProperty* Panel::BackgroundProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Panel>(
      "Background", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}

std::vector<std::shared_ptr<UIElement>> Panel::ChildrenByZIndex() const {
  std::vector<std::shared_ptr<UIElement>> children = VisualChildrenList();
  // The sort must be stable so that children with equal ZIndex keep their list order: z-indexes 1,
  // 0, 1 at positions 0, 1, 2 come out as positions 1, 0, 2. Only the copy is reordered.
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return Canvas::GetZIndex(*a) < Canvas::GetZIndex(*b); });
  return children;
}

// --- UIElementCollection ---

std::size_t UIElementCollection::Size() const { return owner_->VisualChildrenList().size(); }

std::shared_ptr<UIElement> UIElementCollection::GetAt(std::size_t index) const {
  const auto& list = owner_->VisualChildrenList();
  if (index >= list.size()) throw ArgumentOutOfRangeException("index");
  return list[index];
}

int UIElementCollection::IndexOf(const UIElement* element) const {
  // An element is a child at most once; searching from the end finds the children most often removed
  // (the last ones) at once.
  const auto& list = owner_->VisualChildrenList();
  // The test comes before the decrement, so the unsigned index never wraps in the body: three
  // children are visited as 2, 1, 0, and an empty list not at all.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].get() == element) return static_cast<int>(i);
  return -1;
}

void UIElementCollection::Append(const std::shared_ptr<UIElement>& element) {
  owner_->InsertVisualChild(owner_->VisualChildrenList().size(), element);
}

void UIElementCollection::InsertAt(std::size_t index, const std::shared_ptr<UIElement>& element) {
  // An index equal to the size is allowed and appends; RemoveAt refuses it, since no child stands
  // there.
  if (index > Size()) throw ArgumentOutOfRangeException("index");
  owner_->InsertVisualChild(index, element);
}

void UIElementCollection::RemoveAt(std::size_t index) {
  if (index >= Size()) throw ArgumentOutOfRangeException("index");
  owner_->RemoveVisualChildAt(index);
}

bool UIElementCollection::Remove(const UIElement* element) {
  int index = IndexOf(element);
  if (index < 0) return false;
  owner_->RemoveVisualChildAt(static_cast<std::size_t>(index));
  return true;
}

void UIElementCollection::Clear() { owner_->ClearVisualChildren(); }

std::vector<std::shared_ptr<UIElement>> UIElementCollection::ToVector() const { return owner_->VisualChildrenList(); }

// --- Canvas ---

const DependencyProperty* Canvas::LeftProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<double, Canvas>("Left", 0.0, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* Canvas::TopProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<double, Canvas>("Top", 0.0, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* Canvas::ZIndexProperty() {
  // Changing it needs only a redraw, because ArrangeOverride does not read it.
  static auto p =
      DependencyProperty::RegisterAttached<int, Canvas>("ZIndex", 0, PropertyEffects::AffectsRender);
  return p;
}

Size Canvas::MeasureOverride(Size) {
  // Children are measured without limits, and the canvas reports none of their size as its own.
  for (auto& child : VisualChildrenList()) child->Measure({Size::Infinity, Size::Infinity});
  return {};
}

Size Canvas::ArrangeOverride(Size finalSize) {
  for (auto& child : VisualChildrenList()) {
    auto desired = child->DesiredSize();
    // Left 10, Top 20 and a desired size of 30 by 40 give the slot 10, 20, 30, 40, whatever
    // finalSize is.
    child->Arrange({GetLeft(*child), GetTop(*child), desired.Width, desired.Height});
  }
  return finalSize;
}

}  // namespace tarvolin::platform::ui
