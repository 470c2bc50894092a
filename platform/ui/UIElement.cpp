#include "platform/ui/UIElement.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/ui/Transform.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

UIElement::UIElement() = default;

UIElement::~UIElement() {
  for (auto& child : visualChildren_) child->parent_ = nullptr;
}

const DependencyProperty* UIElement::VisibilityProperty() {
  static auto p = DependencyProperty::Register<ui::Visibility, UIElement>("Visibility", ui::Visibility::Visible);
  return p;
}
const DependencyProperty* UIElement::OpacityProperty() {
  static auto p = DependencyProperty::Register<double, UIElement>("Opacity", 1.0);
  return p;
}
const DependencyProperty* UIElement::IsHitTestVisibleProperty() {
  static auto p = DependencyProperty::Register<bool, UIElement>("IsHitTestVisible", true);
  return p;
}
const DependencyProperty* UIElement::RenderTransformProperty() {
  static auto p =
      DependencyProperty::Register<std::shared_ptr<Transform>, UIElement>("RenderTransform", std::shared_ptr<Transform>());
  return p;
}
const DependencyProperty* UIElement::RenderTransformOriginProperty() {
  static auto p = DependencyProperty::Register<Point, UIElement>("RenderTransformOrigin", Point{});
  return p;
}

const DependencyProperty* UIElement::AllowDropProperty() {
  static auto p = DependencyProperty::Register<bool, UIElement>("AllowDrop", false);
  return p;
}

std::shared_ptr<Transform> UIElement::RenderTransform() const {
  return Get<std::shared_ptr<Transform>>(RenderTransformProperty());
}
void UIElement::SetRenderTransform(std::shared_ptr<Transform> transform) {
  SetValue(RenderTransformProperty(), std::any(std::move(transform)));
}

std::shared_ptr<UIElement> UIElement::VisualChild(std::size_t index) const {
  if (index >= visualChildren_.size()) throw ArgumentOutOfRangeException("index");
  return visualChildren_[index];
}

std::shared_ptr<UIElement> UIElement::SharedElement() {
  return std::static_pointer_cast<UIElement>(SharedFromThis());
}

DependencyObject* UIElement::InheritanceParent() const { return parent_; }

void UIElement::ForEachInheritanceChild(const std::function<void(DependencyObject&)>& visit) const {
  for (auto& child : visualChildren_) visit(*child);
  ForEachLiveChild([&](UIElement& child) {
    if (std::none_of(visualChildren_.begin(), visualChildren_.end(),
                     [&](const auto& c) { return c.get() == &child; }))
      visit(child);
  });
}

void UIElement::ForEachLiveChild(const std::function<void(UIElement&)>& visit) const {
  for (auto& child : visualChildren_) visit(*child);
}

// --- tree ---

void UIElement::InsertVisualChild(std::size_t index, const std::shared_ptr<UIElement>& child) {
  if (!child) throw ArgumentNullException("child");
  if (child->parent_) throw InvalidOperationException("Element is already the child of another element.");
  if (child.get() == this) throw InvalidOperationException("An element cannot be its own child.");
  index = std::min(index, visualChildren_.size());
  visualChildren_.insert(visualChildren_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
  child->RefreshInheritedValues();
  if (window_) child->EnterTree(window_);
  InvalidateMeasure();
}

void UIElement::RemoveVisualChild(const UIElement* child) {
  auto found = std::find_if(visualChildren_.begin(), visualChildren_.end(),
                            [child](const auto& c) { return c.get() == child; });
  if (found == visualChildren_.end()) return;
  auto keep = *found;  // the child stays alive until it has left the tree
  visualChildren_.erase(found);
  keep->parent_ = nullptr;
  if (keep->window_) keep->LeaveTree();
  keep->RefreshInheritedValues();
  InvalidateMeasure();
}

void UIElement::AdoptChild(UIElement& child) {
  if (child.parent_) throw InvalidOperationException("Element is already the child of another element.");
  if (&child == this) throw InvalidOperationException("An element cannot be its own child.");
  child.parent_ = this;
  child.RefreshInheritedValues();
}

void UIElement::ReleaseChild(UIElement& child) {
  if (child.parent_ != this) return;
  child.parent_ = nullptr;
  if (child.window_) child.LeaveTree();
  child.RefreshInheritedValues();
}

void UIElement::EnterTree(Window* window) {
  if (window_ == window) return;
  window_ = window;
  window->QueueLoaded(this);
  OnEnteredTree();
  ForEachLiveChild([window](UIElement& child) { child.EnterTree(window); });
  window->InvalidateLayout();
}

void UIElement::LeaveTree() {
  if (!window_) return;
  auto window = window_;
  window_ = nullptr;
  window->ElementLeft(this);
  focusState_ = ui::FocusState::Unfocused;
  // A window being destroyed takes its tree down silently: nobody is left to hear about it.
  if (!window->closing_) OnLeftTree();
  ForEachLiveChild([](UIElement& child) { child.LeaveTree(); });
  window->InvalidateLayout();
}

void UIElement::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  if (args.Property->Name() == "DataContext" || args.Property->Name() == "Tag" || args.Property->Name() == "Name")
    return;
  InvalidateMeasure();
}

// --- layout ---

void UIElement::InvalidateMeasure() {
  if (window_) window_->InvalidateLayout();
}

void UIElement::UpdateLayout() {
  if (window_) window_->UpdateLayout();
}

void UIElement::Measure(Size availableSize) {
  if (Visibility() == ui::Visibility::Collapsed) {
    desiredSize_ = {};
    return;
  }
  desiredSize_ = MeasureCore(availableSize);
}

void UIElement::Arrange(Rect finalRect) {
  Size previous = renderSize_;
  if (Visibility() == ui::Visibility::Collapsed) {
    renderSize_ = {};
  } else {
    renderSize_ = ArrangeCore(finalRect);
  }
  if (!(previous == renderSize_) && window_) window_->QueueSizeChanged(this, previous, renderSize_);
}

Matrix UIElement::LocalToParent() const {
  Matrix local;
  if (auto transform = RenderTransform()) {
    Point origin = RenderTransformOrigin();
    double ox = origin.X * renderSize_.Width, oy = origin.Y * renderSize_.Height;
    local = Matrix::Translation(-ox, -oy) * transform->Value() * Matrix::Translation(ox, oy);
  }
  return local * Matrix::Translation(offset_.X, offset_.Y);
}

Matrix UIElement::TransformToRoot() const {
  Matrix result = LocalToParent();
  for (auto p = parent_; p; p = p->parent_) result = result * p->LocalToParent();
  return result;
}

Matrix UIElement::TransformToVisual(const UIElement* visual) const {
  Matrix toRoot = TransformToRoot();
  if (!visual) return toRoot;
  // Walk up to the target when it is an ancestor, so that its own placement cancels out exactly.
  Matrix partial;
  for (auto e = this; e; e = e->parent_) {
    if (e == visual) return partial;
    partial = partial * e->LocalToParent();
  }
  Matrix other = visual->TransformToRoot();
  if (!other.HasInverse()) return toRoot;
  return toRoot * other.Inverse();
}

// --- input ---

template <typename TArgs>
void UIElement::Bubble(TArgs& args, RoutedEventHandlers<TArgs> UIElement::*handlers,
                       void (UIElement::*classHandler)(TArgs&)) {
  if (!args.OriginalSource) args.OriginalSource = this;
  // Every element on the route stays alive until the event has passed.
  std::vector<std::shared_ptr<DependencyObject>> route;
  for (UIElement* e = this; e; e = e->parent_) route.push_back(e->SharedFromThis());
  for (UIElement* e = this; e;) {
    UIElement* next = e->parent_;
    if (classHandler && !args.Handled) (e->*classHandler)(args);
    (e->*handlers).Invoke(SenderOf(e), args);
    e = next;
  }
}

void UIElement::RaiseTapped(TappedRoutedEventArgs& args) { Bubble(args, &UIElement::Tapped, &UIElement::OnTapped); }
void UIElement::RaiseTapped() {
  TappedRoutedEventArgs args(this);
  RaiseTapped(args);
}
void UIElement::RaiseKeyDown(KeyRoutedEventArgs& args) { Bubble(args, &UIElement::KeyDown, &UIElement::OnKeyDown); }
void UIElement::RaiseKeyUp(KeyRoutedEventArgs& args) { Bubble(args, &UIElement::KeyUp, &UIElement::OnKeyUp); }
void UIElement::Tunnel(KeyRoutedEventArgs& args, RoutedEventHandlers<KeyRoutedEventArgs> UIElement::*handlers) {
  if (!args.OriginalSource) args.OriginalSource = this;
  std::vector<std::shared_ptr<DependencyObject>> keep;
  std::vector<UIElement*> route;
  for (UIElement* e = this; e; e = e->parent_) {
    keep.push_back(e->SharedFromThis());
    route.push_back(e);
  }
  for (auto e = route.rbegin(); e != route.rend(); ++e) ((*e)->*handlers).Invoke(SenderOf(*e), args);
}

void UIElement::RaisePreviewKeyDown(KeyRoutedEventArgs& args) { Tunnel(args, &UIElement::PreviewKeyDown); }
void UIElement::RaisePreviewKeyUp(KeyRoutedEventArgs& args) { Tunnel(args, &UIElement::PreviewKeyUp); }
void UIElement::RaiseTextInput(TextInputRoutedEventArgs& args) {
  Bubble(args, &UIElement::TextInput, &UIElement::OnTextInput);
}

void UIElement::RaiseKeyPress(VirtualKey key) {
  KeyRoutedEventArgs down(this, key);
  RaiseKeyDown(down);
  KeyRoutedEventArgs up(this, key);
  RaiseKeyUp(up);
}
void UIElement::RaisePointerEntered(PointerRoutedEventArgs& args) {
  Bubble<PointerRoutedEventArgs>(args, &UIElement::PointerEntered, nullptr);
}
void UIElement::RaisePointerExited(PointerRoutedEventArgs& args) {
  Bubble<PointerRoutedEventArgs>(args, &UIElement::PointerExited, nullptr);
}

void UIElement::RaiseDragOver(DragEventArgs& args) { Bubble<DragEventArgs>(args, &UIElement::DragOver, nullptr); }
void UIElement::RaiseDrop(DragEventArgs& args) { Bubble<DragEventArgs>(args, &UIElement::Drop, nullptr); }

bool UIElement::Focus(ui::FocusState state) {
  if (!window_ || !IsFocusable() || state == ui::FocusState::Unfocused) return false;
  for (const UIElement* e = this; e; e = e->parent_)
    if (e->Visibility() == ui::Visibility::Collapsed) return false;
  return window_->SetFocusedElement(this, state);
}

}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui {
// The window raises focus events through the same route.
template void UIElement::Bubble<RoutedEventArgs>(RoutedEventArgs&, RoutedEventHandlers<RoutedEventArgs> UIElement::*,
                                                 void (UIElement::*)(RoutedEventArgs&));
}  // namespace tarvolin::platform::ui
