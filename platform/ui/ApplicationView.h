// The window's view state that layouts and dialogs read: full-screen mode, orientation (portrait when
// the window is taller than wide), the visible bounds (the window minus what the system covers) and
// the preferred minimum size. One per window; GetForCurrentView() is the current window's.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/ui/Rect.h"

namespace tarvolin::platform::ui {

class Window;

enum class ApplicationViewOrientation { Landscape = 0, Portrait = 1 };

class ApplicationView {
 public:
  explicit ApplicationView(Window& window) : window_(&window) {}
  static ApplicationView& GetForCurrentView();

  bool IsFullScreenMode() const { return fullScreen_; }
  bool TryEnterFullScreenMode() {
    fullScreen_ = true;
    return true;
  }
  void ExitFullScreenMode() { fullScreen_ = false; }
  ApplicationViewOrientation Orientation() const;
  /// The window's bounds unless the presenter reported a smaller visible area.
  Rect VisibleBounds() const;
  /// Set by the presenter when part of the window is covered; raises VisibleBoundsChanged.
  void SetVisibleBounds(Rect bounds);
  void SetPreferredMinSize(Size size) { preferredMinSize_ = size; }
  Size PreferredMinSize() const { return preferredMinSize_; }
  /// Whether the presenter's window shows the title and the back button in a title bar of its own
  /// (the desktop window does; a terminal doesn't): the content then leaves out its own.
  bool HasSystemTitleBar() const { return systemTitleBar_; }
  void SetHasSystemTitleBar(bool value) { systemTitleBar_ = value; }
  /// Whether pages show their line of keys. Where each button shows its key and a pointer does the
  /// rest (the desktop window), the line would only repeat them.
  bool ShowsKeyLine() const { return showsKeyLine_; }
  void SetShowsKeyLine(bool value) { showsKeyLine_ = value; }
  /// Whether the presenter draws pictures (the desktop window does; a terminal shows a shaded block).
  /// The pages show their banners only where pictures are drawn.
  bool DrawsPictures() const { return drawsPictures_; }
  void SetDrawsPictures(bool value) { drawsPictures_ = value; }

  /// Raised on the UI thread with this view (ApplicationView*) as sender.
  Event<const std::any&, const EventArgs&> VisibleBoundsChanged;

 private:
  Window* window_;
  bool fullScreen_ = false;
  bool hasVisibleBounds_ = false;
  Rect visibleBounds_;
  Size preferredMinSize_;
  bool systemTitleBar_ = false;
  bool showsKeyLine_ = true;
  bool drawsPictures_ = false;
};

}  // namespace tarvolin::platform::ui
