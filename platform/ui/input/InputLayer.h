// Turns a person's raw input into the object model's events on the current window. Back ends feed it
// what their device reports, in view pixels and virtual keys; it does the rest the same way for every
// back end: hit testing (PointerEntered/Exited, Tapped and through it Click), keys (PreviewKeyDown
// tunnels from the root, KeyDown bubbles from the focused element, KeyUp likewise), typed text into the
// focused element (TextInput), Tab and Shift+Tab focus moves kept inside an open dialog, the wheel
// (scrolls the ScrollViewer under the pointer), drops of files and folders, and resizes.
//
// All calls are made on the UI thread, on the window that is Window::Current(). The layer keeps no
// device state beyond the element under the pointer and the pressed one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/async/Task.h"
#include "platform/ui/DataPackageView.h"
#include "platform/ui/Point.h"
#include "platform/ui/Size.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::ui {
class ScrollViewer;
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui::input {

enum class PointerButton { Left, Middle, Right };

class InputLayer {
 public:
  explicit InputLayer(std::shared_ptr<Window> window);
  ~InputLayer();
  InputLayer(const InputLayer&) = delete;
  InputLayer& operator=(const InputLayer&) = delete;

  const std::shared_ptr<Window>& TargetWindow() const { return window_; }

  // --- pointer (window coordinates) ---
  void PointerMoved(Point point);
  void PointerPressed(Point point, PointerButton button, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// A release over the element that took the press taps it (a click for buttons).
  void PointerReleased(Point point, PointerButton button, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// The pointer left the window: the element under it gets PointerExited.
  void PointerLeft();
  /// Wheel notches at `point`: positive rolls toward the person (content moves up, as scrolling down).
  /// A notch scrolls three rows of a list (three lines elsewhere); fractions of notches scroll as far.
  void PointerWheel(Point point, double notches, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// Smooth scrolling (a touchpad's, a precise wheel's): the content moves by `pixels`, positive as
  /// a notch toward the person.
  void PointerScroll(Point point, double pixels, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// Wheel and smooth scrolling is gathered, not applied at once: a burst of notches at one place
  /// becomes one move, so one layout and one frame serve them all and the list never lags behind the
  /// wheel. What is gathered is applied before any other input, when the back end draws a frame
  /// (it calls this), and else on the dispatcher's next turn.
  void ApplyPendingScroll();
  /// A back end that draws frames on its own clock applies gathered scrolling only there (and before
  /// other input), so that input arriving between its frames is never applied twice over.
  void SetScrollAppliedAtFrames(bool atFrames) { scrollAtFrames_ = atFrames; }

  // --- keyboard ---
  /// A key went down; true when an element (or the layer's own Tab handling) handled it. A held Enter's
  /// or Space's repeats (`repeat`) go only where its press went: once the press moved the focus
  /// elsewhere (it closed a dialog, say), they are dropped, so one press never acts on two controls.
  bool KeyDown(VirtualKey key, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None, bool repeat = false);
  bool KeyUp(VirtualKey key, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// Down then up, for devices that only report presses (terminals).
  bool KeyPress(VirtualKey key, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None);
  /// Committed text typed or pasted into the focused element (UTF-8, control characters excluded).
  bool Text(std::string_view text);

  // --- drops and size ---
  /// Files and folders dropped at `point` (the terminal drops at the pointer's last place, or at the
  /// centre of the window): missing paths are left out; DragOver/Drop go to the element there, else to
  /// the nearest element that allows drops. Returns whether something took the drop.
  /// Completes on the UI thread once the items were looked up and the drop delivered.
  async::Task<bool> DropPaths(Point point, std::vector<std::string> paths);
  /// The window's drawing area changed size (view pixels).
  void Resize(Size size);

  /// The element the pointer is over (null when none), and the one a held button pressed.
  std::shared_ptr<UIElement> ElementUnderPointer() const { return hovered_.lock(); }
  std::shared_ptr<UIElement> PressedElement() const { return pressed_.lock(); }
  /// Where the pointer was last seen; the window's centre before any pointer input.
  Point LastPointerPosition() const;

 private:
  void UpdateHover(Point point);
  void Scroll(Point point, double notches, double pixels, VirtualKeyModifiers modifiers);
  /// A press on a scroll bar: the thumb is taken to be dragged, or the track pages. False when the
  /// press was on no bar.
  bool PressScrollBar(Point point);

  std::shared_ptr<Window> window_;
  std::weak_ptr<UIElement> hovered_;
  std::weak_ptr<UIElement> pressed_;
  std::weak_ptr<UIElement> heldKeyTarget_;  // where the last Enter's or Space's press went
  std::weak_ptr<ScrollViewer> dragged_;     // whose thumb the held button drags
  bool dragVertical_ = true;
  double dragGrab_ = 0;  // where along the thumb it was taken
  bool onBar_ = false;   // the held button went down on a scroll bar
  Point lastPointer_{};
  // The last click, to tell a double click.
  struct LastTap {
    async::Clock::TimePoint time;
    Point point;
    std::weak_ptr<UIElement> element;
    int count = 1;
  };
  std::optional<LastTap> lastTap_;
  bool hasPointer_ = false;
  // Scrolling gathered and not yet applied: where, along which axis, and how far.
  struct PendingScroll {
    Point point;
    bool horizontal = false;
    double notches = 0;
    double pixels = 0;
  };
  std::optional<PendingScroll> pendingScroll_;
  bool scrollPosted_ = false;
  bool scrollAtFrames_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // what posted work checks the layer is still there
};

/// Paths from pasted text as terminals and file managers insert dropped files: one per line or
/// separated by spaces with backslash escapes or quotes, or file:// URIs (percent-decoded). Empty when
/// the text is not only paths of existing files or folders.
std::vector<std::string> PathsFromPastedText(std::string_view text);

}  // namespace tarvolin::platform::ui::input
