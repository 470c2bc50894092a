// The application's one window: its content element, its bounds, activation, keyboard focus, the
// layout passes of its tree, and the popups opened without a parent (drawn above the content).
// Window::Current() is the window of the process; the terminal presenter draws it and feeds it input
// (SetSize, RaiseKeyPress, taps through the elements), and tests replace it with a fresh one.
//
// Layout runs on the UI thread's dispatcher: any change that affects layout schedules one pass, which
// measures and arranges what was invalidated, then raises SizeChanged, LayoutUpdated and pending
// Loaded events. Drawing is the presenter's: the window raises RedrawRequested once when something
// needs drawing again, gathers what changed until the presenter takes it with TakeDirtyRegion, so any
// number of changes before a frame cost one frame.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/ui/DataPackageView.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::async {
class Dispatcher;
}

namespace tarvolin::platform::ui::render {
class ITextMeasurer;
}

namespace tarvolin::platform::ui {

class ApplicationView;
class InputPane;
class Popup;
class UIElement;

class WindowSizeChangedEventArgs : public EventArgs {
 public:
  explicit WindowSizeChangedEventArgs(ui::Size size) : Size(size) {}
  ui::Size Size;
  bool Handled = false;
};

class VisibilityChangedEventArgs : public EventArgs {
 public:
  explicit VisibilityChangedEventArgs(bool visible) : Visible(visible) {}
  bool Visible;
  bool Handled = false;
};

/// The pointer's shape over the window.
enum class CoreCursorType { Arrow = 0, Hand = 3 };

enum class WindowActivationState { CodeActivated = 0, Deactivated = 1, PointerActivated = 2 };

class WindowActivatedEventArgs : public EventArgs {
 public:
  explicit WindowActivatedEventArgs(ui::WindowActivationState state) : WindowActivationState(state) {}
  ui::WindowActivationState WindowActivationState;
  bool Handled = false;
};

class Window : public std::enable_shared_from_this<Window> {
 public:
  explicit Window(Size size = {1280, 720});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// The process's window, created on first use.
  static std::shared_ptr<Window> Current();
  /// Replaces the process's window (start-up and tests).
  static void SetCurrent(std::shared_ptr<Window> window);

  std::shared_ptr<UIElement> Content() const { return content_; }
  void SetContent(std::shared_ptr<UIElement> content);
  /// The window's area in view pixels; its origin is always (0, 0).
  Rect Bounds() const { return {0, 0, size_.Width, size_.Height}; }
  /// Resizes the window (the presenter on a terminal resize): raises SizeChanged and lays out again.
  void SetSize(Size size);
  void Activate();
  bool IsActivated() const { return activated_; }
  /// Whether the user can see the window: false while the presenter is suspended (Ctrl+Z in a terminal)
  /// or the desktop window is minimised. A new window is visible.
  bool Visible() const { return visible_; }
  /// The presenter reports a change; raises VisibilityChanged when the value changes.
  void SetVisible(bool visible);
  /// Whether the person has a pointer to click with: a desktop window always, a terminal once it
  /// reported the mouse. Texts that tell what to click name keys while there is none.
  bool HasPointer() const { return hasPointer_; }
  void SetHasPointer(bool hasPointer) { hasPointer_ = hasPointer; }

  /// Raised on the UI thread with the window (Window*) as sender.
  Event<const std::any&, const WindowSizeChangedEventArgs&> SizeChanged;
  Event<const std::any&, const WindowActivatedEventArgs&> Activated;
  Event<const std::any&, const VisibilityChangedEventArgs&> VisibilityChanged;

  ApplicationView& View() { return *view_; }
  ui::InputPane& InputPane() { return *inputPane_; }

  /// How text is measured in this window (the fixed-pitch measurer unless the back end set its own).
  const render::ITextMeasurer& TextMeasurer() const;
  /// The back end's measurer (null = fixed pitch); lays the tree out again.
  void SetTextMeasurer(std::shared_ptr<const render::ITextMeasurer> measurer);

  // --- layout ---
  /// Marks the tree for layout and schedules a pass on the window's dispatcher (the one of the thread
  /// that made the window); from another thread the request is posted there.
  void InvalidateLayout();
  /// Runs the pending layout pass now.
  void UpdateLayout();
  bool IsLayoutPending() const { return dirty_; }
  /// How many elements the last layout pass measured (a measure answered from the cache not counted).
  std::size_t MeasuresInLastPass() const { return lastPassMeasures_; }

  // --- drawing ---
  /// Raised on the UI thread with the window (Window*) as sender at the first change that needs drawing
  /// after the last TakeDirtyRegion; the presenter answers by scheduling one frame.
  Event<const std::any&, const EventArgs&> RedrawRequested;
  /// Asks for `element` to be drawn again (the whole window when null).
  void InvalidateRender(UIElement* element);
  /// Asks for `area` (window coordinates) to be drawn again: where something was drawn that has moved.
  void InvalidateArea(Rect area);
  bool IsRedrawPending() const { return redrawRequested_; }
  /// Runs pending layout, then returns the window area to draw again (Rect::Empty() when nothing
  /// changed) and starts gathering anew. The presenter calls it at the start of each frame.
  Rect TakeDirtyRegion();

  // --- focus and keys ---
  /// The element with keyboard focus, or null.
  std::shared_ptr<UIElement> FocusedElement() const { return focused_.lock(); }
  /// Moves the focus to `element` (none when null). While a popup opened over the whole window holds
  /// something to focus (the presenter's dialogs and pickers), only an element inside the topmost
  /// such popup can take it: a request from beneath it, such as a page that finishes putting up its
  /// own dialog after a picker came up over it, is refused.
  bool SetFocusedElement(UIElement* element, FocusState state);
  /// What the focus is kept inside: the child of the topmost open popup that holds something to
  /// focus (a dialog), else the last shown modal element (below), or null when there is neither.
  std::shared_ptr<UIElement> FocusScope() const;
  /// Makes `element`, a part of the content that stands over the rest of it (a message drawn over a
  /// page), a dialog while it is shown: Tab and focus requests stay inside it, as with a dialog's popup.
  void AddModalElement(const std::shared_ptr<UIElement>& element);
  void RemoveModalElement(const UIElement* element);
  /// When a dialog (see FocusScope) took the focus from an element outside it, that element gets it
  /// back once the dialog is gone: this gives it back now if it is still shown and can take it. True
  /// when the focus was given back. Called when a popup closes, a modal element is removed, the focus
  /// is cleared, and by pages before they pick a focus of their own.
  bool ReturnFocus();
  /// Moves the focus to the next (or previous) focusable element, as Tab and Shift+Tab do: elements
  /// in TabIndex order, then in tree order, wrapping around. While a popup is open, only the last
  /// opened popup's elements take part, so focus stays inside an open dialog. False when none can.
  bool MoveFocus(bool forward);
  /// Delivers a key press (down, then up) to the focused element, else to the content.
  void RaiseKeyPress(VirtualKey key);
  /// Delivers a tap at `point` (window coordinates), as a click of the presenter: a tap outside an
  /// open light-dismiss popup only closes that popup; otherwise the topmost element there is tapped,
  /// and the nearest focusable element on its way up takes the focus. While a dialog shows (see
  /// FocusScope), a tap outside it reaches nothing. False when nothing was hit.
  bool DispatchTap(Point point, int tapCount = 1);
  /// Delivers a drop at `point`, as a paste of file paths in the presenter: DragOver bubbles from the
  /// topmost element there, and when a handler accepted an operation and the element (or one around
  /// it) allows drops, Drop follows. Returns the accepted operation (None when nothing took it).
  DataPackageOperation DispatchDrop(Point point, std::shared_ptr<DataPackageView> data);

  /// Something a presenter draws changed on a live element: a property whose metadata affects layout
  /// or drawing, something inside a brush or transform it draws with, the placement of a child, or it
  /// entered or left the tree. Raised on the UI thread, for presenters that repaint only what changed
  /// (RedrawRequested and TakeDirtyRegion give the same gathered once per frame).
  Event<const UIElement&> ElementChanged;

  /// Every key press the window receives, before it goes to the focused element; raised on the UI
  /// thread with the window (Window*) as sender.
  Event<const std::any&, KeyRoutedEventArgs&> CoreKeyDown;

  // --- pointer ---
  /// The pointer's shape over the window, which the desktop back end shows (a terminal has none).
  CoreCursorType PointerCursor() const { return cursor_; }
  /// Raises PointerCursorChanged when the shape changes.
  void SetPointerCursor(CoreCursorType cursor);
  Event<const std::any&, const EventArgs&> PointerCursorChanged;

  // --- popups without a parent ---
  std::vector<std::shared_ptr<Popup>> RootPopups() const { return rootPopups_; }
  /// How many popups in the tree are open (a drawing walk with none to find can skip looking).
  std::size_t OpenPopupCount() const { return openPopups_; }

 private:
  friend class UIElement;
  friend class Popup;
  void QueueLoaded(UIElement* element);
  void QueueSizeChanged(UIElement* element, Size previous, Size next);
  void CountMeasure() { ++measures_; }
  void RequestRedraw();
  void ElementLeft(UIElement* element);
  void AddRootPopup(const std::shared_ptr<Popup>& popup);
  void RemoveRootPopup(const Popup* popup);

  Size size_;
  std::weak_ptr<async::Dispatcher> dispatcher_;
  std::shared_ptr<const render::ITextMeasurer> measurer_;
  std::shared_ptr<UIElement> content_;
  std::unique_ptr<ApplicationView> view_;
  std::unique_ptr<ui::InputPane> inputPane_;
  std::vector<std::shared_ptr<Popup>> rootPopups_;
  std::size_t openPopups_ = 0;
  std::weak_ptr<UIElement> focused_;
  std::vector<std::weak_ptr<UIElement>> modalElements_;
  /// Who had the focus before each dialog took it: the dialog, and the element to give it back to.
  struct FocusReturn {
    std::weak_ptr<UIElement> scope;
    std::weak_ptr<UIElement> element;
  };
  std::vector<FocusReturn> focusReturns_;
  bool returningFocus_ = false;
  /// The scope that refuses focus requests from beneath it: the topmost open popup that holds
  /// something to focus and is not dismissed by a click elsewhere (a flyout is), else a modal element.
  std::shared_ptr<UIElement> ModalScope() const;
  std::shared_ptr<UIElement> ShownModalElement() const;
  bool activated_ = false;
  bool hasPointer_ = false;
  CoreCursorType cursor_ = CoreCursorType::Arrow;
  bool visible_ = true;
  bool dirty_ = false;
  bool scheduled_ = false;
  bool inLayout_ = false;
  bool closing_ = false;
  std::vector<std::weak_ptr<UIElement>> pendingLoaded_;
  struct SizeChange {
    std::weak_ptr<UIElement> element;
    ui::Size previous;
    ui::Size next;
  };
  std::vector<SizeChange> sizeChanges_;
  std::size_t measures_ = 0;
  std::size_t lastPassMeasures_ = 0;
  bool redrawRequested_ = false;
  bool fullRedraw_ = false;
  Rect dirtyArea_ = Rect::Empty();
  std::vector<std::weak_ptr<UIElement>> renderDirty_;
};

}  // namespace tarvolin::platform::ui
