/*
 * Keeps the visual tree and runs layout, change tracking and routed events over it. Entering or
 * leaving a window spreads down from an element to its children, while a layout change climbs the
 * parent_ pointers, marks each ancestor and then asks the window for a layout pass. In that pass
 * Measure comes before Arrange: it clears measureDirty_, and Arrange then takes over the list of
 * children that changed since the last pass. Events use the same parent_ chain, upwards in Bubble
 * and downwards in Tunnel.
 */
#include "platform/ui/UIElement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/ui/Transform.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/WindowArea.h"

namespace tarvolin::platform::ui {

UIElement::UIElement() = default;

// Children and watched objects are shared and can outlive this element, so the raw parent
// pointers, the list flags and the registered callbacks that lead back to it are undone here.
UIElement::~UIElement() {
  for (auto& child : visualChildren_) child->parent_ = nullptr;
  for (auto* child : changedChildren_) child->listedInParent_ = false;
  for (auto& part : watchedParts_)
    if (auto object = part.object.lock()) object->UnregisterPropertyChangedCallback(nullptr, part.token);
}

const DependencyProperty* UIElement::VisibilityProperty() {
  static auto p = DependencyProperty::Register<ui::Visibility, UIElement>(
      "Visibility", ui::Visibility::Visible, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* UIElement::OpacityProperty() {
  static auto p =
      DependencyProperty::Register<double, UIElement>("Opacity", 1.0, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* UIElement::IsHitTestVisibleProperty() {
  static auto p = DependencyProperty::Register<bool, UIElement>("IsHitTestVisible", true);
  return p;
}
const DependencyProperty* UIElement::RenderTransformProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Transform>, UIElement>(
      "RenderTransform", std::shared_ptr<Transform>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* UIElement::RenderTransformOriginProperty() {
  static auto p = DependencyProperty::Register<Point, UIElement>("RenderTransformOrigin", Point{},
                                                                 PropertyEffects::AffectsRender);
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
}

void UIElement::ForEachLiveChild(const std::function<void(UIElement&)>& visit) const {
  for (auto& child : visualChildren_) visit(*child);
}

// --- tree ---

void UIElement::InsertVisualChild(std::size_t index, const std::shared_ptr<UIElement>& child) {
  // The three checks come before any change, so a refused child leaves both elements as they were.
  if (!child) throw ArgumentNullException("child");
  if (child->parent_) throw InvalidOperationException("Element is already the child of another element.");
  if (child.get() == this) throw InvalidOperationException("An element cannot be its own child.");
  // An index past the end appends.
  index = std::min(index, visualChildren_.size());
  visualChildren_.insert(visualChildren_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
  // Inherited values are looked up through parent_, so it has to be set first; entering the window
  // follows, so that OnEnteredTree already finds the new values.
  child->RefreshInheritedValues();
  if (window_) child->EnterTree(window_);
  InvalidateMeasure();
  InvalidateRender();
}

void UIElement::RemoveVisualChild(const UIElement* child) {
  // Children are most often removed from the end (a list emptied, the last item removed).
  auto found = std::find_if(visualChildren_.rbegin(), visualChildren_.rend(),
                            [child](const auto& c) { return c.get() == child; });
  if (found == visualChildren_.rend()) return;
  // The distance to rend() is the forward index plus one: for the last of 4 children it is 4,
  // which gives index 3.
  RemoveVisualChildAt(static_cast<std::size_t>(visualChildren_.rend() - found) - 1);
}

void UIElement::RemoveVisualChildAt(std::size_t index) {
  if (index >= visualChildren_.size()) throw ArgumentOutOfRangeException("index");
  auto keep = visualChildren_[index];  // the child stays alive until it has left the tree
  visualChildren_.erase(visualChildren_.begin() + static_cast<std::ptrdiff_t>(index));
  TakeOutChild(std::move(keep));
  InvalidateMeasure();
  InvalidateRender();
}

void UIElement::ClearVisualChildren() {
  if (visualChildren_.empty()) return;
  // The list is emptied before any child is taken out, so code that runs while a child leaves
  // finds this element without children. Layout and drawing are invalidated once for the whole
  // batch.
  auto children = std::move(visualChildren_);
  visualChildren_.clear();
  for (auto it = children.rbegin(); it != children.rend(); ++it) TakeOutChild(std::move(*it));
  InvalidateMeasure();
  InvalidateRender();
}

// The child is unlisted while this element is still its parent, and parent_ is cleared before the
// inherited values are refreshed, so they no longer come from here. The parameter holds a
// reference that keeps the child alive until the end.
void UIElement::TakeOutChild(std::shared_ptr<UIElement> child) {
  UnlistChild(*child);
  child->parent_ = nullptr;
  if (child->window_) child->LeaveTree();
  child->RefreshInheritedValues();
}

// Links the child upwards only: it inherits values and its events bubble through here, but it is
// not put into visualChildren_. The caller therefore has to keep it alive, and nothing here makes
// it enter the window.
void UIElement::AdoptChild(UIElement& child) {
  if (child.parent_) throw InvalidOperationException("Element is already the child of another element.");
  if (&child == this) throw InvalidOperationException("An element cannot be its own child.");
  child.parent_ = this;
  child.RefreshInheritedValues();
}

// The counterpart of AdoptChild. A child that belongs to another parent is left alone.
void UIElement::ReleaseChild(UIElement& child) {
  if (child.parent_ != this) return;
  UnlistChild(child);
  child.parent_ = nullptr;
  if (child.window_) child.LeaveTree();
  child.RefreshInheritedValues();
}

void UIElement::EnterTree(Window* window) {
  // A child inserted by OnEnteredTree has already entered through InsertVisualChild, because
  // window_ was set by then; the walk over the children meets it again and stops here.
  if (window_ == window) return;
  window_ = window;
  window->QueueLoaded(this);
  window->ElementChanged(*this);
  OnEnteredTree();
  ForEachLiveChild([window](UIElement& child) { child.EnterTree(window); });
  window->InvalidateLayout();
}

void UIElement::LeaveTree() {
  if (!window_) return;
  // The window is kept in a local because window_ is cleared first: code called from here on
  // already sees the element as out of the tree, and its render requests go nowhere.
  auto window = window_;
  window_ = nullptr;
  window->ElementLeft(this);
  if (!window->closing_) window->ElementChanged(*this);
  focusState_ = ui::FocusState::Unfocused;
  // A window being destroyed takes its tree down silently: nobody is left to hear about it.
  if (!window->closing_) OnLeftTree();
  ForEachLiveChild([](UIElement& child) { child.LeaveTree(); });
  window->InvalidateLayout();
}

void UIElement::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  auto effects = args.Property->Effects();
  if (HasEffect(effects, PropertyEffects::AffectsMeasure))
    InvalidateMeasure();
  else if (HasEffect(effects, PropertyEffects::AffectsArrange))
    InvalidateArrange();
  // A property without effects triggers no repaint, and an object held in it is not watched.
  if (effects != PropertyEffects::None) {
    InvalidateRender();
    WatchPart(args.Property, args.OldValue, args.NewValue);
  }
}

void UIElement::WatchPart(const DependencyProperty* property, const std::any& previous,
                          const std::any& next) {
  // A part is an object held in a property that is not itself an element, such as a transform.
  // Elements are left out because they invalidate themselves when their own properties change.
  auto isPart = [](const std::shared_ptr<DependencyObject>& object) {
    return object && !dynamic_cast<UIElement*>(object.get());
  };
  if (auto old = property->ObjectIn(previous); isPart(old)) {
    for (auto it = watchedParts_.begin(); it != watchedParts_.end(); ++it) {
      // The property is compared as well, since one object may sit in two properties of this
      // element, each with its own token.
      if (it->property == property && it->object.lock() == old) {
        old->UnregisterPropertyChangedCallback(nullptr, it->token);
        watchedParts_.erase(it);
        break;
      }
    }
  }
  auto object = property->ObjectIn(next);
  if (!isPart(object)) return;
  // The callback is stored in the part, which may be shared and live longer, so it must not keep
  // this element alive.
  std::weak_ptr<DependencyObject> weakSelf = weak_from_this();
  // A transform moves the element; anything else changes only how it looks.
  bool moves = property == RenderTransformProperty();
  if (moves) AnnounceMove();
  auto token = object->RegisterPropertyChangedCallback(
      nullptr, [weakSelf, moves](DependencyObject&, const DependencyProperty*) {
        auto self = std::static_pointer_cast<UIElement>(weakSelf.lock());
        if (!self) return;
        if (moves)
          self->AnnounceMove();
        else
          self->InvalidateRender();
      });
  watchedParts_.push_back({property, object, token});
}

// The part reports a change only after it has happened, so the matrix drawn last is kept in
// shownTransform_. When a translation goes from 10 to 30, the area at 10 is invalidated from the
// saved matrix and the one at 30 through InvalidateRender.
void UIElement::AnnounceMove() {
  auto transform = RenderTransform();
  Matrix now = transform ? transform->Value() : Matrix();
  Matrix before = std::exchange(shownTransform_, now);
  // Where the element was drawn and where it will be: a moving panel repaints its own path, not the
  // whole parent it moves in.
  if (window_) window_->InvalidateArea(detail::BoundsInWindow(*this, before));
  InvalidateRender();
}

// --- layout ---

void UIElement::InvalidateMeasure() {
  // The whole chain is marked: an ancestor may skip a child it does not show (a closed popup, an item
  // scrolled out of view), which leaves that child invalid below a valid parent.
  layoutSelf_ = true;
  // The ancestors get dirty flags and a list entry but not layoutSelf_, which is how Arrange can
  // tell a change in a child from one of the element's own.
  for (UIElement* e = this; e; e = e->parent_) {
    e->measureDirty_ = true;
    e->arrangeDirty_ = true;
    e->ListInParent();
  }
  if (window_) window_->InvalidateLayout();
}

// Leaves measureDirty_ alone, so a following Measure with the same size returns at once and the
// desired sizes stay.
void UIElement::InvalidateArrange() {
  layoutSelf_ = true;
  for (UIElement* e = this; e; e = e->parent_) {
    e->arrangeDirty_ = true;
    e->ListInParent();
  }
  if (window_) window_->InvalidateLayout();
}

// The flag keeps a child from being listed twice without a search. The list holds raw pointers, so
// a child has to be unlisted before it leaves its parent.
void UIElement::ListInParent() {
  if (!parent_ || listedInParent_) return;
  listedInParent_ = true;
  parent_->changedChildren_.push_back(this);
}

void UIElement::UnlistChild(UIElement& child) {
  // A child can be removed while its parent is being arranged; left in this list, its pointer
  // could dangle.
  if (!arrangingChildren_.empty()) std::erase(arrangingChildren_, &child);
  if (!child.listedInParent_) return;
  child.listedInParent_ = false;
  auto found = std::find(changedChildren_.rbegin(), changedChildren_.rend(), &child);
  // base() of a reverse iterator points one past its element, so it is advanced by one to erase
  // the child itself.
  if (found != changedChildren_.rend()) changedChildren_.erase(std::next(found).base());
}

// Returns the size this parent was given the time before, not the new one. For a child that grew
// from 20 to 30 it returns 20 while desiredSize_ holds 30, so a parent that keeps a total can add
// just the difference.
Size UIElement::MeasureChild(UIElement& child, Size available) {
  child.Measure(available);
  return std::exchange(child.measuredForParent_, child.desiredSize_);
}

void UIElement::InvalidateRender() {
  if (window_) window_->InvalidateRender(this);
}

void UIElement::UpdateLayout() {
  if (window_) window_->UpdateLayout();
}

void UIElement::Measure(Size availableSize) {
  // A clean element asked again with the same size keeps its desiredSize_, and its subtree is not
  // visited.
  if (!measureDirty_ && availableSize == lastAvailable_) return;
  if (!(availableSize == lastAvailable_)) {
    // Another size may change what every child wants; and a parent keeping totals must hear of it.
    layoutSelf_ = true;
    ListInParent();
  }
  // Cleared first: a change made while measuring (a child built on demand) marks it again.
  measureDirty_ = false;
  // A new measure can change the size, so the element must be arranged again even if its rectangle
  // stays the same.
  arrangeDirty_ = true;
  lastAvailable_ = availableSize;
  if (window_) window_->CountMeasure();
  // A collapsed element asks for no space, and MeasureCore is not called for it.
  if (Visibility() == ui::Visibility::Collapsed) {
    desiredSize_ = {};
    return;
  }
  desiredSize_ = MeasureCore(availableSize);
}

void UIElement::Arrange(Rect finalRect) {
  if (!arrangeDirty_ && !measureDirty_ && finalRect == lastFinalRect_) return;
  arrangeDirty_ = false;
  if (measureDirty_) {
    // Arranged before it was measured again: what changed stays for that measure.
    arrangeWhole_ = true;
  } else {
    // What changed is taken before arranging: a change made while arranging is left for the next pass.
    arrangeWhole_ = layoutSelf_ || !(finalRect == lastFinalRect_);
    // layoutSelf_ and the child list are used up together; arrangeWhole_ and arrangingChildren_
    // carry them through this one call of ArrangeCore.
    layoutSelf_ = false;
    arrangingChildren_.swap(changedChildren_);
    changedChildren_.clear();
    // Lowered before arranging, because ListInParent would otherwise skip a child that changes
    // again during it, and the next pass would miss that change.
    for (auto* child : arrangingChildren_) child->listedInParent_ = false;
  }
  lastFinalRect_ = finalRect;
  Size previous = renderSize_;
  Point previousOffset = offset_;
  if (Visibility() == ui::Visibility::Collapsed) {
    renderSize_ = {};
  } else {
    renderSize_ = ArrangeCore(finalRect);
  }
  arrangingChildren_.clear();
  // A partial arrange holds for one pass only; between passes the flag stays true.
  arrangeWhole_ = true;
  if (!window_) return;
  if (!(previous == renderSize_) || !(previousOffset == offset_)) {
    // The parent's area holds both where the element was and where it is now.
    window_->InvalidateRender(parent_ ? parent_ : this);
  }
  // A move alone repaints but queues no size change.
  if (!(previous == renderSize_)) window_->QueueSizeChanged(this, previous, renderSize_);
}

// The left factor applies first: the origin is moved to zero, the transform applied, the origin
// moved back and the layout offset added. For a size of 200 by 100 and an origin of (0.5, 0.5),
// the fixed point is (100, 50).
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
  // Null stands for the root.
  if (!visual) return toRoot;
  // Walk up to the target when it is an ancestor, so that its own placement cancels out exactly.
  Matrix partial;
  for (auto e = this; e; e = e->parent_) {
    if (e == visual) return partial;
    partial = partial * e->LocalToParent();
  }
  // For a visual that is no ancestor the way goes up to the root and down again through the
  // inverse. A visual without an inverse, for example one scaled to zero, gives the matrix to the
  // root instead.
  Matrix other = visual->TransformToRoot();
  if (!other.HasInverse()) return toRoot;
  return toRoot * other.Inverse();
}

// --- input ---

template <typename TArgs>
void UIElement::Bubble(TArgs& args, RoutedEventHandlers<TArgs> UIElement::*handlers,
                       void (UIElement::*classHandler)(TArgs&)) {
  // A source that is already set is kept, so handlers further up still learn where the event
  // began.
  if (!args.OriginalSource) args.OriginalSource = this;
  // Every element on the route stays alive until the event has passed.
  std::vector<std::shared_ptr<DependencyObject>> route;
  for (UIElement* e = this; e; e = e->parent_) route.push_back(e->SharedFromThis());
  for (UIElement* e = this; e;) {
    // The parent is read before the handlers run, so one that removes this element from the tree
    // does not cut the route short.
    UIElement* next = e->parent_;
    // The class handler runs before the attached handlers and is skipped once the event is
    // handled, while the handler list is invoked either way.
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
// Goes from the root down to this element. The route is fixed before the first handler runs, so
// changes to the tree do not alter it, and keep holds its elements alive meanwhile. Unlike Bubble
// it calls no class handlers.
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
  // The key-up gets its own arguments, so a handled key-down does not mark it as handled too.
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
  // Visibility belongs to each element alone, so a collapsed ancestor has to be looked for along
  // the whole chain.
  for (const UIElement* e = this; e; e = e->parent_)
    if (e->Visibility() == ui::Visibility::Collapsed) return false;
  // The window decides last, and its answer is the result.
  return window_->SetFocusedElement(this, state);
}

}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui {
// The window raises focus events through the same route.
template void UIElement::Bubble<RoutedEventArgs>(RoutedEventArgs&, RoutedEventHandlers<RoutedEventArgs> UIElement::*,
                                                 void (UIElement::*)(RoutedEventArgs&));
}  // namespace tarvolin::platform::ui
