// The desktop window: one GTK window whose drawing area shows the object model's window, drawn by the
// shared renderer through cairo and Pango, and whose keyboard, input method, pointer, wheel and drops
// go to the shared input layer. It draws on GTK's frame clock, at most about 30 frames a second, and
// repaints only what changed since the last frame (as the shared RepaintTracker finds it, the same
// way the terminal does) into a picture of the window kept at the display's scale; a frame then
// shows that picture. Its title bar is GTK's header bar: the title, the window's controls and the back
// button, shown while the page offers the way back. It follows the desktop's light or dark preference
// and its text size (DesktopAppearance), from the start and on every change.
//
// Everything here runs on the UI thread, which runs the GLib main loop.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Rect.h"
#include "platform/ui/input/InputLayer.h"
#include "platform/ui/render/RepaintTracker.h"
#include "platform/ui/render/Renderer.h"
#include "platform/window/TiledPicture.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _GdkEvent GdkEvent;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkSnapshot GtkSnapshot;

namespace tarvolin::platform::ui {
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::window {

class DesktopAppearance;
class DesktopApplication;
class ImageCache;
class PangoTextMeasurer;

class WindowHost {
 public:
  /// The window's size when it first opens.
  static constexpr int DefaultWidth = 1100;
  static constexpr int DefaultHeight = 760;

  /// A window of `application` (registered as the primary instance) that shows `window`; not shown
  /// until Present(). The host sets the window's text measurer and keeps its size.
  WindowHost(DesktopApplication& application, std::shared_ptr<ui::Window> window, const std::string& title);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  /// Shows the window, or brings it forward when it shows already.
  void Present();
  /// Takes the window off the screen (the application is closing and saves first); Close() follows.
  void Hide();
  /// Closes the window for good.
  void Close();

  /// The person asked to close the window (its close button, the window manager, Ctrl+Q). The window
  /// stays until Close(), so the application can save first.
  std::function<void()> CloseRequested;

  ui::input::InputLayer& Input() { return *input_; }
  const PangoTextMeasurer& TextMeasurer() const { return *text_; }
  GtkWidget* NativeWindow() const { return window_; }
  GtkWidget* DrawingArea() const { return area_; }
  /// The header bar's back button (shown while the page offers the way back).
  GtkWidget* BackButton() const { return back_; }

  /// Draws one frame on `cr` (the drawing area's cairo context) at `scale`: lays the window out,
  /// repaints what changed and shows the picture. GTK calls it; benchmarks and tests may too.
  void DrawFrame(cairo_t* cr, int width, int height, int scale);
  /// The same frame handed to GTK as a snapshot of the window's widget: the picture's tiles, of which
  /// only those the frame repainted are new (TiledPicture).
  void SnapshotFrame(GtkSnapshot* snapshot, int width, int height, int scale);
  /// The picture's tiles as the last frame left them.
  TiledPicture& Tiles() { return tiles_; }
  /// The area the last frame repainted, in view pixels (empty when nothing changed).
  ui::Rect LastRepaintedArea() const { return lastRepainted_; }
  /// How the window draws: the shared look in the theme's current palette, with every focus outlined.
  static ui::render::RenderTheme WindowTheme();
  /// Takes the desktop's colour scheme and text scale again (as on a change of either).
  void ApplyAppearance();
  const DesktopAppearance& Appearance() const { return *appearance_; }
  /// Asks for a frame (many requests before it cost one frame).
  void RequestFrame();
  /// The text the input method is composing (empty when none): frames show it at the caret,
  /// underlined, until the input method commits or drops it.
  void ShowPreedit(std::string text);

 private:
  void Connect();
  void UpdateAnimationTimer();
  void UpdateShown();
  bool EnsureBacking(int width, int height, int scale);
  void UpdatePicture(int width, int height, int scale);
  void FrameShown();
  void UpdateMinimumSize();
  void UpdateImCursor();
  void UpdateBackButton();
  void DrawPreedit(cairo_t* cr);

  // GTK callbacks
  static void OnResize(GtkWidget* area, int width, int height, void* self);
  static int OnCloseRequest(GtkWidget* window, void* self);
  static int OnKeyPressed(void* controller, unsigned keyval, unsigned keycode, unsigned state, void* self);
  static void OnKeyReleased(void* controller, unsigned keyval, unsigned keycode, unsigned state, void* self);
  static void OnCommit(GtkIMContext* context, const char* text, void* self);
  static void OnPreeditChanged(GtkIMContext* context, void* self);
  static void OnFocusEnter(void* controller, void* self);
  static void OnFocusLeave(void* controller, void* self);
  static void OnPressed(void* gesture, int count, double x, double y, void* self);
  static void OnReleased(void* gesture, int count, double x, double y, void* self);
  static void OnMotion(void* controller, double x, double y, void* self);
  static void OnLeave(void* controller, void* self);
  static int OnScroll(void* controller, double dx, double dy, void* self);
  static int OnDrop(void* target, const void* value, double x, double y, void* self);
  static int OnTick(void* self);

  ui::VirtualKey KeyOf(GdkEvent* event) const;

  DesktopApplication& application_;
  std::shared_ptr<ui::Window> window_model_;
  std::unique_ptr<PangoTextMeasurer> text_;
  std::unique_ptr<ImageCache> images_;
  std::unique_ptr<ui::input::InputLayer> input_;
  ui::render::Renderer renderer_{WindowTheme()};
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* back_ = nullptr;
  std::unique_ptr<DesktopAppearance> appearance_;
  std::int64_t backVisibilityToken_ = 0;
  unsigned paletteVersion_ = 0;  // of the theme's colours the renderer draws with
  GtkIMContext* im_ = nullptr;
  bool preediting_ = false;
  std::string preedit_;
  std::vector<unsigned> keysDown_;

  cairo_surface_t* backing_ = nullptr;
  std::future<cairo_surface_t*> prepared_;  // the first backing, at the window's first size
  int backingWidth_ = 0, backingHeight_ = 0, backingScale_ = 0;
  TiledPicture tiles_;
  ui::render::RepaintTracker repaint_;
  ui::Rect lastRepainted_ = ui::Rect::Empty();
  ui::Rect caret_ = ui::Rect::Empty();
  ui::Size minimumSize_{};

  bool frameRequested_ = false;
  long long lastFrameMicros_ = 0;
  unsigned throttle_ = 0;  // the GLib source that delays a frame to keep the rate
  unsigned animationTimer_ = 0;
  unsigned pictureTimer_ = 0;  // the GLib source that draws an animated picture's next frame
  std::int64_t redrawToken_ = 0;
  std::uint64_t cursorToken_ = 0;
  bool closed_ = false;
  bool iconSet_ = false;
  unsigned iconIdle_ = 0;  // the GLib source that sets the window's icon after the first frame
};

}  // namespace tarvolin::platform::window
