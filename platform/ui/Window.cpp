/*
 * Keeps one window's element tree, focus, layout and redraw state in step. Changes mark state
 * dirty; a posted UpdateLayout measures, arranges and raises the resulting events, and
 * TakeDirtyRegion settles layout before handing over the area to draw. Focus requests, Tab and
 * taps pass through a shared notion of scope, worked out from the open popups first and then from
 * the registered modal elements. The layout queues and dirty flags are plain members without a
 * lock, so a layout request from another thread is posted to the window's dispatcher. The view and
 * input pane at the end hold small state and raise events when it changes.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "platform/async/Dispatcher.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/Control.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/InputPane.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/detail/WindowArea.h"
#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui {

namespace {
std::mutex currentMutex;
// Built on first use. The reference is to the shared slot itself, so hold currentMutex for as long
// as it is read or written.
std::shared_ptr<Window>& CurrentSlot() {
  static std::shared_ptr<Window> current;
  return current;
}

void ForEachLive(UIElement& element, const std::function<void(UIElement&)>& visit);
}  // namespace

// Remembers the dispatcher of the constructing thread; later layout passes are posted there, so
// the window belongs on the UI thread from the start.
Window::Window(Size size)
    : size_(size),
      dispatcher_(async::Dispatcher::ForCurrentThread()),
      view_(std::make_unique<ApplicationView>(*this)),
      inputPane_(std::make_unique<ui::InputPane>()) {}

// The content is moved out first, so code that runs during LeaveTree sees a window without
// content.
Window::~Window() {
  closing_ = true;
  if (content_) {
    auto content = std::move(content_);
    content->LeaveTree();
  }
  for (auto& popup : rootPopups_) popup->LeaveTree();
}

std::shared_ptr<Window> Window::Current() {
  std::lock_guard lock(currentMutex);
  auto& slot = CurrentSlot();
  if (!slot) slot = std::make_shared<Window>();
  return slot;
}

void Window::SetCurrent(std::shared_ptr<Window> window) {
  // Declared outside the lock's scope so that the old window, if this was its last owner, is
  // destroyed after the mutex is released. Its destructor runs element code, and a call to
  // Current() from there would otherwise lock the same mutex twice.
  std::shared_ptr<Window> previous;
  {
    std::lock_guard lock(currentMutex);
    previous = std::exchange(CurrentSlot(), std::move(window));
  }
}

void Window::SetContent(std::shared_ptr<UIElement> content) {
  if (content == content_) return;
  // Checked before anything changes, so a refused element leaves the current content in place.
  if (content && content->VisualParent())
    throw InvalidOperationException("Element is already the child of another element.");
  // The new content is in place before the old one leaves, and the old one leaves before the new
  // one enters, so Content() gives the new element during both calls. Null just empties the
  // window.
  auto previous = std::move(content_);
  content_ = std::move(content);
  if (previous) previous->LeaveTree();
  if (content_) content_->EnterTree(this);
  InvalidateLayout();
  InvalidateRender(nullptr);
}

void Window::SetSize(Size size) {
  if (size == size_) return;
  // Stored before the event, so handlers that read Bounds() get the new size.
  size_ = size;
  WindowSizeChangedEventArgs args(size);
  SizeChanged.Invoke(std::any(this), args);
  InvalidateLayout();
  InvalidateRender(nullptr);
}

const render::ITextMeasurer& Window::TextMeasurer() const {
  return measurer_ ? *measurer_ : *render::FixedPitchTextMeasurer::Instance();
}

// InvalidateLayout marks only the window, so each element's own flags are set here too, including
// those inside open popups.
void Window::SetTextMeasurer(std::shared_ptr<const render::ITextMeasurer> measurer) {
  measurer_ = std::move(measurer);
  // Every size measured so far came from the previous measurer.
  auto invalidate = [](UIElement& element) {
    element.measureDirty_ = element.arrangeDirty_ = true;
    element.layoutSelf_ = true;
  };
  if (content_) ForEachLive(*content_, invalidate);
  for (auto& popup : rootPopups_) ForEachLive(*popup, invalidate);
  InvalidateLayout();
  InvalidateRender(nullptr);
}

void Window::Activate() {
  activated_ = true;
  WindowActivatedEventArgs args(WindowActivationState::CodeActivated);
  Activated.Invoke(std::any(this), args);
}

void Window::SetPointerCursor(CoreCursorType cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  EventArgs args;
  PointerCursorChanged(std::any(this), args);
}

void Window::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  VisibilityChangedEventArgs args(visible);
  VisibilityChanged.Invoke(std::any(this), args);
}

// May be called from any thread and any number of times; calls made before the pass runs share one
// posted pass.
void Window::InvalidateLayout() {
  auto dispatcher = dispatcher_.lock();
  // The remembered dispatcher may be gone; the calling thread's then takes its place. With
  // neither, dirty_ stays set and the pass waits for a direct call to UpdateLayout.
  if (!dispatcher) dispatcher = async::Dispatcher::ForCurrentThread();
  if (dispatcher && !dispatcher->HasThreadAccess()) {
    std::weak_ptr<Window> weak = weak_from_this();
    dispatcher->Post([weak] {
      if (auto window = weak.lock()) window->InvalidateLayout();
    });
    return;
  }
  dirty_ = true;
  // During a pass the flag is enough: UpdateLayout either runs another round or schedules a new
  // pass when it ends.
  if (scheduled_ || inLayout_) return;
  if (!dispatcher) return;
  scheduled_ = true;
  // A weak reference keeps a queued pass from prolonging the window's life. It also means the
  // window must be owned by a shared_ptr, or the posted pass finds nothing to lay out.
  std::weak_ptr<Window> weak = weak_from_this();
  dispatcher->Post([weak] {
    if (auto window = weak.lock()) {
      // Cleared before the pass, so that a change left over at its end can schedule the next one.
      window->scheduled_ = false;
      window->UpdateLayout();
    }
  });
}

// A call from inside a pass returns at once. Elements waiting for Loaded are reason enough for a
// pass even when no layout is dirty.
void Window::UpdateLayout() {
  if (inLayout_) return;
  if (!dirty_ && pendingLoaded_.empty()) return;
  inLayout_ = true;
  measures_ = 0;
  try {
    // Size-changed handlers may change layout again; a few rounds settle any sane tree.
    for (int round = 0; round < 8 && dirty_; ++round) {
      // Cleared before measuring, so an invalidation made during this round, by an element or a
      // handler, shows up as a reason for the next round.
      dirty_ = false;
      if (content_) {
        content_->Measure(size_);
        content_->Arrange({0, 0, size_.Width, size_.Height});
      }
      // Walks a copy, because measuring or arranging may open or close popups and change
      // rootPopups_. A popup is offered the window's size but takes up no space of its own.
      for (auto& popup : std::vector<std::shared_ptr<Popup>>(rootPopups_)) {
        popup->Measure(size_);
        popup->Arrange({0, 0, 0, 0});
      }
      // Taken out of the member so that changes queued by the handlers gather in a fresh list for
      // the next round.
      auto changes = std::move(sizeChanges_);
      sizeChanges_.clear();
      // Every index is reset before the first handler runs, since the indexes point into the list
      // just taken away and a handler may cause a new entry for any of these elements.
      for (auto& change : changes)
        if (auto element = change.element.lock()) element->pendingSizeChange_ = 0;
      for (auto& change : changes)
        if (auto element = std::dynamic_pointer_cast<FrameworkElement>(change.element.lock()))
          element->RaiseSizeChanged(change.previous, change.next);
    }
    // LayoutUpdated comes after the sizes settle, and Loaded after that, so Loaded handlers find
    // their elements measured and placed.
    for (auto& element : FrameworkElement::LayoutListeners(*this))
      if (element->OwningWindow() == this) element->RaiseLayoutUpdated();
    auto pending = std::move(pendingLoaded_);
    pendingLoaded_.clear();
    for (auto& weak : pending)
      if (auto element = std::dynamic_pointer_cast<FrameworkElement>(weak.lock())) element->RaiseLoaded();
  } catch (...) {
    // Without this reset an exception from a handler would make each later UpdateLayout return at
    // its first line.
    inLayout_ = false;
    lastPassMeasures_ = measures_;
    throw;
  }
  inLayout_ = false;
  lastPassMeasures_ = measures_;
  // Still dirty after eight rounds, or dirtied by a LayoutUpdated or Loaded handler: the rest goes
  // to a new posted pass. This must follow the reset of inLayout_, or nothing would be scheduled.
  if (dirty_) InvalidateLayout();
}

void Window::QueueLoaded(UIElement* element) {
  if (auto shared = element->SharedFromThis()) pendingLoaded_.push_back(std::static_pointer_cast<UIElement>(shared));
}

// Merges several changes of one element into one event with the first old size and the last new
// one: widths 100 to 120, then 120 to 150, are reported as 100 to 150.
void Window::QueueSizeChanged(UIElement* element, Size previous, Size next) {
  // Each element remembers where its pending change is, so a pass that resizes many elements stays
  // linear in their number.
  if (auto at = element->pendingSizeChange_;
      at != 0 && at <= sizeChanges_.size() && sizeChanges_[at - 1].element.lock().get() == element) {
    sizeChanges_[at - 1].next = next;
    return;
  }
  auto shared = element->SharedFromThis();
  if (!shared) return;
  sizeChanges_.push_back({std::static_pointer_cast<UIElement>(shared), previous, next});
  element->pendingSizeChange_ = sizeChanges_.size();
}

// Gathers elements, not areas; their bounds are read in TakeDirtyRegion, after layout. Once a full
// redraw is due, single elements are no longer recorded.
void Window::InvalidateRender(UIElement* element) {
  if (element) ElementChanged.Invoke(*element);
  if (!element) {
    fullRedraw_ = true;
    renderDirty_.clear();
  } else if (!fullRedraw_) {
    // Many changes inside one frame (a scrolled list) are cheaper drawn whole than gathered.
    constexpr std::size_t kMostGathered = 256;
    // With 256 entries gathered, the next element turns the frame into a full redraw.
    if (renderDirty_.size() >= kMostGathered) {
      fullRedraw_ = true;
      // Only the last entry is compared, which catches repeated changes of one element cheaply. A
      // duplicate further back does no harm, as its bounds are united twice with the same result.
      renderDirty_.clear();
    } else if (renderDirty_.empty() || renderDirty_.back().lock().get() != element) {
      if (auto shared = element->SharedFromThis())
        renderDirty_.push_back(std::static_pointer_cast<UIElement>(shared));
    }
  }
  RequestRedraw();
}

void Window::InvalidateArea(Rect area) {
  if (area.IsEmpty()) return;
  if (!fullRedraw_) dirtyArea_ = detail::Unite(dirtyArea_, area);
  RequestRedraw();
}

// The flag holds back further events until TakeDirtyRegion clears it, so a presenter that ignores
// the event or skips that call gets no other.
void Window::RequestRedraw() {
  if (redrawRequested_) return;
  redrawRequested_ = true;
  RedrawRequested.Invoke(std::any(this), EventArgs::Empty());
}

Rect Window::TakeDirtyRegion() {
  // Layout goes first because it can move elements and add to the dirty state read below.
  UpdateLayout();
  Rect region = Rect::Empty();
  if (fullRedraw_) {
    region = Bounds();
  } else {
    region = dirtyArea_;
    for (auto& weak : renderDirty_) {
      auto element = weak.lock();
      // Elements that died or left this window since they were recorded have no place here to
      // draw.
      if (element && element->OwningWindow() == this)
        region = detail::Unite(region, detail::BoundsInWindow(*element));
    }
  }
  // Everything is reset together; clearing redrawRequested_ lets the next change raise
  // RedrawRequested again.
  renderDirty_.clear();
  dirtyArea_ = Rect::Empty();
  fullRedraw_ = false;
  redrawRequested_ = false;
  return region;
}

void Window::ElementLeft(UIElement* element) {
  if (focused_.lock().get() == element) focused_.reset();
}

// New popups go to the end, which is the top in drawing order. Adding one that is already there
// changes nothing, not even its position.
void Window::AddRootPopup(const std::shared_ptr<Popup>& popup) {
  if (std::find(rootPopups_.begin(), rootPopups_.end(), popup) != rootPopups_.end()) return;
  rootPopups_.push_back(popup);
  popup->EnterTree(this);
  InvalidateLayout();
  InvalidateRender(nullptr);
}

void Window::RemoveRootPopup(const Popup* popup) {
  auto found = std::find_if(rootPopups_.begin(), rootPopups_.end(), [popup](auto& p) { return p.get() == popup; });
  if (found == rootPopups_.end()) return;
  // The list may hold the last reference, so this one keeps the popup alive through LeaveTree.
  auto keep = *found;
  rootPopups_.erase(found);
  keep->LeaveTree();
  InvalidateLayout();
  InvalidateRender(nullptr);
}

namespace {
// Appends in tree order, parents before children, and skips a collapsed element with its whole
// subtree. With firstOnly it stops at the first find, which is enough to answer whether there is
// one.
void CollectFocusable(UIElement& e, std::vector<std::shared_ptr<UIElement>>& found, bool firstOnly) {
  if (e.Visibility() == Visibility::Collapsed || (firstOnly && !found.empty())) return;
  // A list is one stop, however many rows it has: Tab enters it at its current row and leaves it with
  // the next press; the arrows move within it.
  if (auto list = dynamic_cast<ListViewBase*>(&e); list && list->FocusesItems()) {
    // A disabled or empty list adds no stop, and its rows are not searched either.
    if (list->IsEnabled() && list->ItemCount() > 0) found.push_back(std::static_pointer_cast<UIElement>(e.SharedFromThis()));
    return;
  }
  if (e.IsFocusable()) found.push_back(std::static_pointer_cast<UIElement>(e.SharedFromThis()));
  for (std::size_t i = 0; i < e.VisualChildrenCount(); ++i) CollectFocusable(*e.VisualChild(i), found, firstOnly);
}

/// The child of the topmost of `popups` (in drawing order) that holds something to focus; a popup
/// that holds nothing to focus (a toast) leaves the keyboard to what is under it.
std::shared_ptr<UIElement> TopmostHoldingFocusable(const std::vector<std::shared_ptr<Popup>>& popups,
                                                   bool modalOnly = false) {
  // Walks from the back, since the last popup is drawn on top.
  for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
    if (!(*it)->IsOpen() || (modalOnly && (*it)->IsLightDismissEnabled())) continue;
    auto child = (*it)->Child();
    if (!child || !child->IsLive()) continue;
    std::vector<std::shared_ptr<UIElement>> found;
    CollectFocusable(*child, found, true);
    if (!found.empty()) return child;
  }
  return nullptr;
}
}  // namespace

// Looks from the latest registration back. An element counts only while it and its ancestors are
// visible and it holds something to focus; others are passed over but stay registered, so one that
// is shown again becomes modal again.
std::shared_ptr<UIElement> Window::ShownModalElement() const {
  for (auto it = modalElements_.rbegin(); it != modalElements_.rend(); ++it) {
    auto element = it->lock();
    if (!element || element->OwningWindow() != this) continue;
    bool shown = true;
    for (UIElement* e = element.get(); e && shown; e = e->VisualParent()) shown = e->Visibility() == Visibility::Visible;
    std::vector<std::shared_ptr<UIElement>> found;
    if (shown) CollectFocusable(*element, found, true);
    if (!found.empty()) return element;
  }
  return nullptr;
}

void Window::AddModalElement(const std::shared_ptr<UIElement>& element) {
  if (!element) return;
  // Registering an element again moves it to the end, making it the latest, instead of listing it
  // twice.
  RemoveModalElement(element.get());
  modalElements_.push_back(element);
}

void Window::RemoveModalElement(const UIElement* element) {
  bool removed = false;
  std::erase_if(modalElements_, [element, &removed](const std::weak_ptr<UIElement>& weak) {
    auto e = weak.lock();
    // Expired entries are swept out too, but only a real match counts as a removal and may move
    // the focus.
    removed = removed || (e && e.get() == element);
    return !e || e.get() == element;
  });
  if (!removed) return;
  auto focused = FocusedElement();
  bool focusInside = false;
  for (UIElement* e = focused.get(); e && !focusInside; e = e->VisualParent()) focusInside = e == element;
  // Focus that sits elsewhere is left alone; it is given back only when there is none or when it
  // was inside the removed element.
  if (!focused || focusInside) ReturnFocus();
}

bool Window::ReturnFocus() {
  if (returningFocus_) return false;
  // While set, SetFocusedElement leaves focusReturns_ alone, which keeps the iterator below valid,
  // and a nested call returns at once.
  returningFocus_ = true;
  auto scope = FocusScope();
  bool returned = false;
  // The latest dialog first; one still showing keeps its entry (and the focus) until it is gone.
  for (auto it = focusReturns_.rbegin(); it != focusReturns_.rend() && !returned;) {
    auto dialog = it->scope.lock();
    auto element = it->element.lock();
    if (dialog && dialog == scope) break;
    bool insideScope = false;
    for (UIElement* e = element.get(); e && scope && !insideScope; e = e->VisualParent()) insideScope = e == scope.get();
    // The element must still be live in this window and, when another dialog remains, lie inside
    // that dialog.
    if (element && element->IsLive() && element->OwningWindow() == this && (!scope || insideScope))
      returned = element->Focus(FocusState::Keyboard);
    // The entry is used up whether or not the focus was taken. The expression erases the entry at
    // `it` and steps to the older one: with A, B, C and `it` at C, C is erased and `it` then
    // refers to B.
    it = std::reverse_iterator(focusReturns_.erase(std::next(it).base()));
  }
  returningFocus_ = false;
  return returned;
}

std::shared_ptr<UIElement> Window::FocusScope() const {
  // The count spares a walk over the tree when no popup is open.
  if (openPopups_ > 0)
    if (auto scope = TopmostHoldingFocusable(VisualTreeHelper::GetOpenPopups(*this))) return scope;
  return ShownModalElement();
}

std::shared_ptr<UIElement> Window::ModalScope() const {
  if (openPopups_ > 0)
    if (auto scope = TopmostHoldingFocusable(VisualTreeHelper::GetOpenPopups(*this), true)) return scope;
  return ShownModalElement();
}

// Returns false, with nothing changed, when a dialog refuses the element or no shared_ptr owns it.
// Clearing the focus with null is not subject to the dialog test.
bool Window::SetFocusedElement(UIElement* element, FocusState state) {
  // Dialogs are modal, whether the presenter's over the whole window, a page's own in a popup, or a
  // message standing over a page: an element beneath the topmost one can't take the focus, whoever
  // asks (a page that comes up while a dialog shows, a button that was pressed before it opened).
  if (element) {
    if (auto scope = ModalScope()) {
      bool inside = false;
      for (UIElement* e = element; e && !inside; e = e->VisualParent()) inside = e == scope.get();
      if (!inside) return false;
    }
  }
  auto previous = focused_.lock();
  if (previous.get() == element) {
    // Focusing the same element again updates how it was focused but raises no LostFocus or
    // GotFocus.
    if (element) element->SetFocusState(state);
    return true;
  }
  auto next = element ? std::static_pointer_cast<UIElement>(element->SharedFromThis()) : nullptr;
  if (element && !next) return false;
  // The focus moves from the page into a dialog: the element it leaves gets it back when the dialog
  // is gone.
  if (next && previous && !returningFocus_)
    if (auto scope = FocusScope()) {
      auto inside = [&scope](UIElement* e) {
        for (; e; e = e->VisualParent())
          if (e == scope.get()) return true;
        return false;
      };
      // Recorded only when the focus crosses into the scope; moves within a dialog add nothing.
      if (inside(next.get()) && !inside(previous.get())) focusReturns_.push_back({scope, previous});
    }
  // A focus chosen after a dialog has gone (or while it closes) replaces the one it would give back.
  if (next && !returningFocus_)
    std::erase_if(focusReturns_, [](const FocusReturn& r) {
      auto dialog = r.scope.lock();
      if (!dialog || !dialog->IsLive()) return true;
      for (UIElement* e = dialog.get(); e; e = e->VisualParent())
        if (e->Visibility() != Visibility::Visible) return true;
      std::vector<std::shared_ptr<UIElement>> focusable;
      CollectFocusable(*dialog, focusable, true);
      return focusable.empty();
    });
  // Set before the events, so handlers of LostFocus already see the new element as focused.
  focused_ = next;
  if (previous) {
    previous->SetFocusState(FocusState::Unfocused);
    RoutedEventArgs lost(previous.get());
    previous->Bubble<RoutedEventArgs>(lost, &UIElement::LostFocus, nullptr);
  }
  if (next) {
    next->SetFocusState(state);
    RoutedEventArgs got(next.get());
    next->Bubble<RoutedEventArgs>(got, &UIElement::GotFocus, nullptr);
    // What the keyboard reaches is always in sight: each scroll viewer around it scrolls to it. A
    // pointer's target is where the person pointed, so in view already.
    if (state != FocusState::Pointer && focused_.lock() == next)
      for (auto* e = next->VisualParent(); e; e = e->VisualParent())
        if (auto viewer = dynamic_cast<ScrollViewer*>(e)) viewer->BringIntoView(*next);
  }
  return true;
}

void Window::RaiseKeyPress(VirtualKey key) {
  KeyRoutedEventArgs core(nullptr, key);
  CoreKeyDown.Invoke(std::any(this), core);
  // Looked up after CoreKeyDown, so a handler that moves the focus also redirects this key press.
  auto target = FocusedElement();
  if (!target) target = content_;
  if (target) target->RaiseKeyPress(key);
}

bool Window::DispatchTap(Point point, int tapCount) {
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates(point, nullptr);
  auto top = hits.empty() ? nullptr : hits.front();
  bool dismissed = false;
  for (auto& popup : VisualTreeHelper::GetOpenPopups(*this)) {
    auto child = popup->Child();
    if (!popup->IsLightDismissEnabled() || !child) continue;
    bool inside = false;
    // The tap is inside when the popup's child is the hit element or one of its ancestors.
    for (UIElement* e = top.get(); e && !inside; e = e->VisualParent()) inside = e == child.get();
    if (!inside) {
      popup->SetIsOpen(false);
      dismissed = true;
    }
  }
  // Both cases answer false: a tap that closed a popup is used up by that, and one that hit
  // nothing has no target.
  if (dismissed || !top) return !dismissed && top;
  // A dialog is modal for the pointer as for the keys: a click beside it reaches nothing behind it.
  // A toast over it (a popup that takes no keys) can still be clicked.
  if (auto scope = ModalScope()) {
    bool reachable = false;
    for (UIElement* e = top.get(); e && !reachable; e = e->VisualParent()) {
      reachable = e == scope.get();
      // On the way up, a popup whose child holds nothing to focus makes the tap reachable, even
      // though it lies outside the dialog.
      if (auto popup = dynamic_cast<Popup*>(e->VisualParent()); popup && popup->Child().get() == e) {
        std::vector<std::shared_ptr<UIElement>> focusable;
        CollectFocusable(*e, focusable, true);
        reachable = reachable || focusable.empty();
      }
    }
    if (!reachable) return false;
  }
  // Focus moves before Tapped is raised, so tap handlers see it in place. The tap is delivered
  // even when the element doesn't take the focus.
  for (UIElement* e = top.get(); e; e = e->VisualParent()) {
    if (e->IsFocusable()) {
      e->Focus(FocusState::Pointer);
      break;
    }
  }
  TappedRoutedEventArgs args(top.get());
  args.Position = point;
  args.TapCount = tapCount;
  top->RaiseTapped(args);
  return true;
}

bool Window::MoveFocus(bool forward) {
  std::vector<std::shared_ptr<UIElement>> candidates;
  // The topmost popup that holds something to focus keeps the focus inside it.
  auto scope = FocusScope();
  if (!scope) scope = content_;
  if (scope) CollectFocusable(*scope, candidates, false);
  if (candidates.empty()) return false;
  auto tabIndex = [](const std::shared_ptr<UIElement>& e) {
    // Elements that are not controls count as TabIndex 0. The stable sort keeps tree order among
    // equals: indexes 2, 0, 2 give the second element, then the first, then the third.
    auto control = std::dynamic_pointer_cast<Control>(e);
    return control ? control->TabIndex() : 0;
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const auto& a, const auto& b) { return tabIndex(a) < tabIndex(b); });
  auto current = FocusedElement();
  // The focus on a row stands for its list.
  auto stop = current;
  // Runs to the root without stopping, so the outermost such list wins, matching CollectFocusable,
  // which doesn't look inside a list.
  for (UIElement* e = current.get(); e; e = e->VisualParent())
    if (auto list = dynamic_cast<ListViewBase*>(e); list && list->FocusesItems())
      stop = std::static_pointer_cast<UIElement>(e->SharedFromThis());
  auto at = std::find(candidates.begin(), candidates.end(), stop);
  std::size_t next;
  if (at == candidates.end()) {
    // With no current stop among the candidates, Tab starts at the first and Shift+Tab at the
    // last.
    next = forward ? 0 : candidates.size() - 1;
  } else {
    auto index = static_cast<std::size_t>(at - candidates.begin());
    // The size is added before subtracting so the unsigned index can't wrap below zero: back from
    // 0 among 3 gives (0 + 3 - 1) % 3 = 2.
    next = forward ? (index + 1) % candidates.size() : (index + candidates.size() - 1) % candidates.size();
  }
  if (auto list = std::dynamic_pointer_cast<ListViewBase>(candidates[next]); list && list->FocusesItems())
    return list->FocusCurrentItem(FocusState::Keyboard);
  return candidates[next]->Focus(FocusState::Keyboard);
}

DataPackageOperation Window::DispatchDrop(Point point, std::shared_ptr<DataPackageView> data) {
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates(point, nullptr);
  if (hits.empty()) return DataPackageOperation::None;
  auto top = hits.front();
  bool allowed = false;
  // One element on the way up that allows drops is enough, and it is tested before any event is
  // raised.
  for (UIElement* e = top.get(); e && !allowed; e = e->VisualParent()) allowed = e->AllowDrop();
  if (!allowed) return DataPackageOperation::None;
  DragEventArgs over(top.get());
  over.DataView = data;
  over.Position = point;
  over.AcceptedOperation = DataPackageOperation::None;
  top->RaiseDragOver(over);
  if (over.AcceptedOperation == DataPackageOperation::None) return DataPackageOperation::None;
  // Drop gets its own arguments carrying the operation accepted in DragOver; the result is that
  // operation, whatever the Drop handlers set.
  DragEventArgs drop(top.get());
  drop.DataView = data;
  drop.Position = point;
  drop.AcceptedOperation = over.AcceptedOperation;
  top->RaiseDrop(drop);
  return over.AcceptedOperation;
}

namespace {
// Visits an element before its descendants. The child of an open popup is added separately, and a
// closed popup's child is left out.
void ForEachLive(UIElement& element, const std::function<void(UIElement&)>& visit) {
  visit(element);
  std::vector<UIElement*> children;
  for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i) children.push_back(element.VisualChild(i).get());
  if (auto popup = dynamic_cast<Popup*>(&element); popup && popup->IsOpen() && popup->Child())
    children.push_back(popup->Child().get());
  for (auto child : children) ForEachLive(*child, visit);
}
}  // namespace

// --- view and input pane ---

ApplicationView& ApplicationView::GetForCurrentView() { return Window::Current()->View(); }

ApplicationViewOrientation ApplicationView::Orientation() const {
  auto bounds = window_->Bounds();
  // A square counts as landscape: 720 by 1280 is portrait, 800 by 800 is not.
  return bounds.Height > bounds.Width ? ApplicationViewOrientation::Portrait : ApplicationViewOrientation::Landscape;
}

// Follows the window's size until bounds are set explicitly, and from then on ignores it.
Rect ApplicationView::VisibleBounds() const { return hasVisibleBounds_ ? visibleBounds_ : window_->Bounds(); }

void ApplicationView::SetVisibleBounds(Rect bounds) {
  // Set before the comparison, so a first value equal to the field's initial one still takes
  // effect, though without an event.
  hasVisibleBounds_ = true;
  if (bounds == visibleBounds_) return;
  visibleBounds_ = bounds;
  VisibleBoundsChanged.Invoke(std::any(this), EventArgs::Empty());
}

InputPane& InputPane::GetForCurrentView() { return Window::Current()->InputPane(); }

bool InputPane::TryShow() {
  // Reuses the last known area, which NotifyHiding resets to an empty-initialised Rect. A pane
  // already showing raises no second event.
  if (!visible_) NotifyShowing(occluded_);
  return true;
}

bool InputPane::TryHide() {
  if (visible_) NotifyHiding();
  return true;
}

// Raises Showing on each call, even while visible, so a changed area reaches the handlers.
void InputPane::NotifyShowing(Rect occluded) {
  visible_ = true;
  occluded_ = occluded;
  InputPaneVisibilityEventArgs args(occluded);
  Showing.Invoke(std::any(this), args);
}

void InputPane::NotifyHiding() {
  visible_ = false;
  // Reset before the arguments are built, so Hiding handlers are told of the cleared area, not the
  // one just given up.
  occluded_ = Rect{};
  InputPaneVisibilityEventArgs args(occluded_);
  Hiding.Invoke(std::any(this), args);
}

}  // namespace tarvolin::platform::ui
