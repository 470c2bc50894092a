// The base of every element that takes part in layout, input and drawing. An element owns its visual
// children (std::shared_ptr) and knows its parent by plain pointer; a popup's child has the popup as
// parent without being one of its visual children. An element is "live" while it belongs to a window's
// tree (the window content, or an open popup inside it); only live elements are laid out, receive
// Loaded/Unloaded and get input.
//
// Layout is a measure pass (DesiredSize) and an arrange pass (RenderSize and the offset inside the
// parent), in view pixels, run by the window on the dispatcher after something changed, or at once by
// UpdateLayout(). Each element keeps its last measure and arrange: a pass re-measures only elements
// marked invalid (by a property whose metadata affects measure, a child added or removed, or an
// explicit InvalidateMeasure) and their ancestors, or those offered a different size. A change that
// affects only drawing asks the window for a redraw without any layout. Input events bubble from the
// element they start at up to the root.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/DependencyObject.h"
#include "platform/ui/DragEventArgs.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RoutedEventHandlers.h"
#include "platform/ui/Size.h"
#include "platform/ui/UiEnums.h"

namespace tarvolin::platform::ui {

class Transform;
class Window;

class UIElement : public DependencyObject {
 public:
  ~UIElement() override;

  static const DependencyProperty* VisibilityProperty();
  static const DependencyProperty* OpacityProperty();
  static const DependencyProperty* IsHitTestVisibleProperty();
  static const DependencyProperty* RenderTransformProperty();
  static const DependencyProperty* RenderTransformOriginProperty();
  static const DependencyProperty* AllowDropProperty();

  ui::Visibility Visibility() const { return Get<ui::Visibility>(VisibilityProperty()); }
  void SetVisibility(ui::Visibility value) { Set(VisibilityProperty(), value); }
  double Opacity() const { return Get<double>(OpacityProperty()); }
  void SetOpacity(double value) { Set(OpacityProperty(), value); }
  bool IsHitTestVisible() const { return Get<bool>(IsHitTestVisibleProperty()); }
  void SetIsHitTestVisible(bool value) { Set(IsHitTestVisibleProperty(), value); }
  std::shared_ptr<Transform> RenderTransform() const;
  void SetRenderTransform(std::shared_ptr<Transform> transform);
  Point RenderTransformOrigin() const { return Get<Point>(RenderTransformOriginProperty()); }
  void SetRenderTransformOrigin(Point origin) { Set(RenderTransformOriginProperty(), origin); }
  /// Whether the element takes drops (Drop reaches only elements that allow it, or are inside one).
  bool AllowDrop() const { return Get<bool>(AllowDropProperty()); }
  void SetAllowDrop(bool value) { Set(AllowDropProperty(), value); }

  // --- tree ---
  /// The parent in the tree (a popup for the popup's child), or null.
  UIElement* VisualParent() const { return parent_; }
  virtual std::size_t VisualChildrenCount() const { return visualChildren_.size(); }
  virtual std::shared_ptr<UIElement> VisualChild(std::size_t index) const;
  /// The window whose tree holds this element, or null.
  Window* OwningWindow() const { return window_; }
  bool IsLive() const { return window_ != nullptr; }
  std::shared_ptr<UIElement> SharedElement();

  DependencyObject* InheritanceParent() const override;
  void ForEachInheritanceChild(const std::function<void(DependencyObject&)>& visit) const override;

  // --- layout ---
  void Measure(Size availableSize);
  void Arrange(Rect finalRect);
  Size DesiredSize() const { return desiredSize_; }
  Size RenderSize() const { return renderSize_; }
  /// Where layout placed the element inside its parent.
  Point LayoutOffset() const { return offset_; }
  /// Marks this element (and so its ancestors) for measuring and schedules a layout pass.
  void InvalidateMeasure();
  /// Marks this element (and so its ancestors) for arranging and schedules a layout pass.
  void InvalidateArrange();
  /// Asks the owning window to draw this element again; no layout runs for it.
  void InvalidateRender();
  bool IsMeasureValid() const { return !measureDirty_; }
  bool IsArrangeValid() const { return !arrangeDirty_; }
  /// Runs the owning window's layout now.
  void UpdateLayout();
  /// The matrix mapping this element's coordinates to `visual`'s (to the root's when null).
  Matrix TransformToVisual(const UIElement* visual) const;
  /// The matrix mapping this element's coordinates to the root of its tree.
  Matrix TransformToRoot() const;
  /// From this element's coordinates to its visual parent's (its render transform, then its offset).
  Matrix LocalToParent() const;

  // --- input ---
  RoutedEventHandlers<TappedRoutedEventArgs> Tapped;
  RoutedEventHandlers<KeyRoutedEventArgs> KeyDown;
  RoutedEventHandlers<KeyRoutedEventArgs> KeyUp;
  /// Tunnelling key events: raised from the root down to the focused element before KeyDown/KeyUp, so
  /// that an element around the focus sees a key first; marking them handled stops KeyDown/KeyUp too.
  RoutedEventHandlers<KeyRoutedEventArgs> PreviewKeyDown;
  RoutedEventHandlers<KeyRoutedEventArgs> PreviewKeyUp;
  /// Committed text for the focused element; bubbles. Text inputs take it in their class handler.
  RoutedEventHandlers<TextInputRoutedEventArgs> TextInput;
  RoutedEventHandlers<PointerRoutedEventArgs> PointerEntered;
  RoutedEventHandlers<PointerRoutedEventArgs> PointerExited;
  RoutedEventHandlers<DragEventArgs> DragOver;
  RoutedEventHandlers<DragEventArgs> Drop;
  RoutedEventHandlers<RoutedEventArgs> GotFocus;
  RoutedEventHandlers<RoutedEventArgs> LostFocus;

  /// Raises a tap that starts at this element and bubbles to the root.
  void RaiseTapped(TappedRoutedEventArgs& args);
  void RaiseTapped();
  void RaiseKeyDown(KeyRoutedEventArgs& args);
  void RaiseKeyUp(KeyRoutedEventArgs& args);
  /// PreviewKeyDown from the root down to this element.
  void RaisePreviewKeyDown(KeyRoutedEventArgs& args);
  void RaisePreviewKeyUp(KeyRoutedEventArgs& args);
  /// KeyDown then KeyUp of one key, as a key press delivers them.
  void RaiseKeyPress(VirtualKey key);
  void RaiseTextInput(TextInputRoutedEventArgs& args);
  void RaisePointerEntered(PointerRoutedEventArgs& args);
  void RaisePointerExited(PointerRoutedEventArgs& args);
  void RaiseDragOver(DragEventArgs& args);
  void RaiseDrop(DragEventArgs& args);

  // --- focus ---
  /// Moves keyboard focus here; false when the element cannot take focus now.
  bool Focus(FocusState state);
  ui::FocusState FocusState() const { return focusState_; }
  virtual bool IsFocusable() const { return false; }

 protected:
  UIElement();
  virtual Size MeasureCore(Size availableSize) { return {}; }
  virtual Size ArrangeCore(Rect finalRect) { return {finalRect.Width, finalRect.Height}; }
  void SetLayoutOffset(Point offset) { offset_ = offset; }
  /// For a panel that keeps totals over many children, so that a pass after a change in one child costs
  /// what changed rather than the number of children. The children marked for layout (or measured at
  /// another size) since this element was last arranged; null when the element itself was marked or
  /// offered another size, and so every child needs its layout. Valid during MeasureOverride.
  const std::vector<UIElement*>* ChangedChildrenToMeasure() const {
    return layoutSelf_ ? nullptr : &changedChildren_;
  }
  /// The same during ArrangeOverride: null when every child needs arranging.
  const std::vector<UIElement*>* ChangedChildrenToArrange() const {
    return arrangeWhole_ ? nullptr : &arrangingChildren_;
  }
  /// Measures `child` and returns the desired size it had when this element last measured it through
  /// this call, so that a running total can take out the old size and add the new one.
  Size MeasureChild(UIElement& child, Size available);
  /// The rectangle `child` was last arranged in.
  static Rect LayoutSlot(const UIElement& child) { return child.lastFinalRect_; }

  /// Makes `child` a visual child at `index` (at the end when past it); fails when it has a parent.
  void InsertVisualChild(std::size_t index, const std::shared_ptr<UIElement>& child);
  void RemoveVisualChild(const UIElement* child);
  void RemoveVisualChildAt(std::size_t index);
  /// Removes every visual child, last first.
  void ClearVisualChildren();
  const std::vector<std::shared_ptr<UIElement>>& VisualChildrenList() const { return visualChildren_; }
  /// Takes a child that is not a visual child (a popup's) into the tree; fails when it has a parent.
  void AdoptChild(UIElement& child);
  void ReleaseChild(UIElement& child);
  /// Children that become live together with this element (visual children, an open popup's child).
  virtual void ForEachLiveChild(const std::function<void(UIElement&)>& visit) const;
  void EnterTree(Window* window);
  void LeaveTree();

  // Class handlers, run before the instance handlers of the same element.
  virtual void OnTapped(TappedRoutedEventArgs& args) {}
  virtual void OnKeyDown(KeyRoutedEventArgs& args) {}
  virtual void OnKeyUp(KeyRoutedEventArgs& args) {}
  virtual void OnTextInput(TextInputRoutedEventArgs& args) {}
  virtual void OnEnteredTree() {}
  virtual void OnLeftTree() {}

  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  friend class Window;
  friend class Popup;
  template <typename TArgs>
  void Bubble(TArgs& args, RoutedEventHandlers<TArgs> UIElement::*handlers,
              void (UIElement::*classHandler)(TArgs&));
  void Tunnel(KeyRoutedEventArgs& args, RoutedEventHandlers<KeyRoutedEventArgs> UIElement::*handlers);
  void SetFocusState(ui::FocusState state) { focusState_ = state; }

  UIElement* parent_ = nullptr;
  Window* window_ = nullptr;
  std::vector<std::shared_ptr<UIElement>> visualChildren_;
  void TakeOutChild(std::shared_ptr<UIElement> child);
  /// Follows changes inside an object a drawing property holds (a brush's colour, a transform's offset).
  void WatchPart(const DependencyProperty* property, const std::any& previous, const std::any& next);
  /// The render transform changed: asks for the area the element was drawn in and the one it moves to.
  void AnnounceMove();

  struct WatchedPart {
    const DependencyProperty* property;
    std::weak_ptr<DependencyObject> object;
    std::int64_t token;
  };
  std::vector<WatchedPart> watchedParts_;

  Matrix shownTransform_;  // the render transform's value when the element last moved by it
  Size desiredSize_;
  Size renderSize_;
  Point offset_;
  Size lastAvailable_;
  Rect lastFinalRect_;
  bool measureDirty_ = true;
  bool arrangeDirty_ = true;
  // Whether the element itself was marked, or offered another size, since its last arrange began.
  bool layoutSelf_ = true;
  bool arrangeWhole_ = true;
  // Whether this element is in its parent's changedChildren_.
  bool listedInParent_ = false;
  std::vector<UIElement*> changedChildren_;
  std::vector<UIElement*> arrangingChildren_;
  // The desired size the parent last took from MeasureChild.
  Size measuredForParent_;
  void ListInParent();
  void UnlistChild(UIElement& child);
  /// 1 + the index of this element's entry in the window's pending size changes; 0 when none.
  std::size_t pendingSizeChange_ = 0;
  ui::FocusState focusState_ = ui::FocusState::Unfocused;
};

}  // namespace tarvolin::platform::ui
