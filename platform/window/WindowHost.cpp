/*
 * Joins a GTK window to the object model: GTK's signals become calls on the input layer, and
 * changes in the model become frames. Handlers call RequestFrame, which merges requests and spaces
 * them out; GTK then snapshots the canvas, SnapshotFrame has UpdatePicture repaint the dirty
 * region of a kept image, and the tiles of that image go to GTK. Text being composed is laid over
 * the picture afterwards. Closing is asked for through CloseRequested and done by Close, which
 * stops the timers that hold a raw pointer to the host before the window is destroyed.
 */
#include "platform/window/WindowHost.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/async/Tasks.h"
#include "platform/core/StartupTrace.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/SystemNavigationManager.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/window/CairoDrawingContext.h"
#include "platform/window/DesktopAppearance.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/FileDrop.h"
#include "platform/window/KeyMap.h"
#include "platform/window/PangoTextMeasurer.h"
#include "platform/window/detail/Guarded.h"

namespace tarvolin::platform::window {

namespace {

constexpr gint64 FrameIntervalMicros = 33'000;  // about 30 frames a second

// Picks out Control, Alt and Shift. Other bits of GDK's state, such as Caps Lock or held mouse
// buttons, are dropped, so an exact comparison with Control alone still works while Caps Lock is
// on.
ui::VirtualKeyModifiers ModifiersOf(unsigned state) {
  auto modifiers = ui::VirtualKeyModifiers::None;
  if (state & GDK_CONTROL_MASK) modifiers = modifiers | ui::VirtualKeyModifiers::Control;
  if (state & GDK_ALT_MASK) modifiers = modifiers | ui::VirtualKeyModifiers::Menu;
  if (state & GDK_SHIFT_MASK) modifiers = modifiers | ui::VirtualKeyModifiers::Shift;
  return modifiers;
}

ui::input::PointerButton ButtonOf(unsigned button) {
  switch (button) {
    case GDK_BUTTON_MIDDLE:
      return ui::input::PointerButton::Middle;
    case GDK_BUTTON_SECONDARY:
      return ui::input::PointerButton::Right;
    default:
      return ui::input::PointerButton::Left;
  }
}

// The drawing area of the window: GTK's drawing area, except that a frame hands GTK the window's
// picture as tiles (TiledPicture) rather than drawing it whole into one cairo node, which GTK would
// have to draw whole again at every frame.
struct TarvolinCanvas {
  // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
  // parent.
  GtkDrawingArea parent_instance;
  // Not owned. Set by the WindowHost constructor and cleared by Close, so it is null before the
  // one and after the other.
  WindowHost* host;
};
struct TarvolinCanvasClass {
  GtkDrawingAreaClass parent_class;
};
G_DEFINE_TYPE(TarvolinCanvas, tarvolin_canvas, GTK_TYPE_DRAWING_AREA)

void tarvolin_canvas_init(TarvolinCanvas* canvas) { canvas->host = nullptr; }

void tarvolin_canvas_class_init(TarvolinCanvasClass* type) {
  // Replaces the drawing area's own snapshot without calling it, so a draw function set on the
  // widget would have no effect; the resize signal still comes from the parent class.
  GTK_WIDGET_CLASS(type)->snapshot = [](GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* host = reinterpret_cast<TarvolinCanvas*>(widget)->host;
    // GTK may still ask for a frame after Close has let go of the host.
    if (!host) return;
    detail::RunGuarded([&] {
      host->SnapshotFrame(snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget),
                          gtk_widget_get_scale_factor(widget));
    });
  };
}

}  // namespace

// The order matters: the canvas must exist before its font options are read, the text measurer
// before the model is given it, and the input layer before Connect routes events to it.
// ApplyAppearance needs the canvas, the measurer and appearance_ itself, so its first call waits
// until these are set.
WindowHost::WindowHost(DesktopApplication& application, std::shared_ptr<ui::Window> window,
                       const std::string& title)
    : application_(application), window_model_(std::move(window)) {
  window_ = gtk_application_window_new(application_.Native());
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  // The prepared image below has this size in device pixels; EnsureBacking takes it over if the
  // first frame needs exactly that many.
  gtk_window_set_default_size(GTK_WINDOW(window_), DefaultWidth, DefaultHeight);
  // The first frame's backing, made on a thread of its own while GTK and the page start: the system
  // hands over the pages of a fresh image only as they are first written, one by one, which would
  // otherwise hold up the first frame.
  prepared_ = std::async(std::launch::async, [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, DefaultWidth, DefaultHeight);
    cairo_surface_flush(surface);
    // Writing zeros touches the pages now, on this thread. A failed surface has no data and is
    // passed on as it is.
    if (unsigned char* data = cairo_image_surface_get_data(surface))
      std::memset(data, 0, static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * DefaultHeight);
    cairo_surface_mark_dirty(surface);
    return surface;
  });
  // The title bar: GTK's own, with the back button the pages offer; the pages then leave out theirs.
  GtkWidget* header = gtk_header_bar_new();
  back_ = gtk_button_new_from_icon_name("go-previous-symbolic");
  gtk_widget_set_tooltip_text(back_, "Back (Esc)");
  // The keys stay with the drawing area: the button is for the pointer, Esc does the same.
  gtk_widget_set_focusable(back_, FALSE);
  gtk_widget_set_focus_on_click(back_, FALSE);
  gtk_header_bar_pack_start(GTK_HEADER_BAR(header), back_);
  gtk_window_set_titlebar(GTK_WINDOW(window_), header);
  window_model_->View().SetHasSystemTitleBar(true);
  window_model_->View().SetShowsKeyLine(false);
  window_model_->View().SetDrawsPictures(true);
  area_ = GTK_WIDGET(g_object_new(tarvolin_canvas_get_type(), nullptr));
  reinterpret_cast<TarvolinCanvas*>(area_)->host = this;
  gtk_widget_set_focusable(area_, TRUE);
  gtk_widget_set_hexpand(area_, TRUE);
  gtk_widget_set_vexpand(area_, TRUE);
  gtk_window_set_child(GTK_WINDOW(window_), area_);

  cairo_font_options_t* options = nullptr;
  // The desktop's antialiasing and hinting, if the widget's context has any; otherwise options
  // stays null and the measurer starts from cairo's defaults.
  if (PangoContext* context = gtk_widget_get_pango_context(area_))
    if (const cairo_font_options_t* found = pango_cairo_context_get_font_options(context))
      options = cairo_font_options_copy(found);
  text_ = std::make_unique<PangoTextMeasurer>(PangoTextMeasurer::DesktopFontFamily(), options);
  if (options) cairo_font_options_destroy(options);
  images_ = std::make_unique<ImageCache>();
  // An animated picture drawn in a frame asks for the frame of its next picture.
  images_->SetFrameDue([this](int milliseconds) {
    // One timer serves all animated pictures: while it is pending, a further request is dropped,
    // and the frame it brings lets the pictures drawn in it ask again.
    if (pictureTimer_) return;
    pictureTimer_ = g_timeout_add(
        static_cast<guint>(milliseconds),
        [](gpointer self) -> gboolean {
          auto me = static_cast<WindowHost*>(self);
          // Cleared before the redraw is asked for, so that frame can arm the next timer and Close
          // doesn't remove a source that has already ended.
          me->pictureTimer_ = 0;
          me->window_model_->InvalidateRender(nullptr);
          return G_SOURCE_REMOVE;
        },
        this);
  });
  // An aliasing shared_ptr: it points at the measurer but counts references on the window, which
  // doesn't own the measurer. The window thereby holds a reference to itself until the destructor
  // sets the measurer to null.
  window_model_->SetTextMeasurer(
      std::shared_ptr<const ui::render::ITextMeasurer>(window_model_, text_.get()));
  input_ = std::make_unique<ui::input::InputLayer>(window_model_);
  // The wheel's notches between two frames are applied as one move, at the frame.
  input_->SetScrollAppliedAtFrames(true);
  window_model_->SetHasPointer(true);  // a desktop window is clicked
  appearance_ = std::make_unique<DesktopAppearance>([this] { ApplyAppearance(); });
  ApplyAppearance();
  redrawToken_ = window_model_->RedrawRequested.Add([this](const std::any&, const platform::EventArgs&) { RequestFrame(); });
  cursorToken_ = window_model_->PointerCursorChanged.Add([this](const std::any&, const platform::EventArgs&) {
    gtk_widget_set_cursor_from_name(area_, window_model_->PointerCursor() == ui::CoreCursorType::Hand ? "pointer" : nullptr);
  });
  Connect();
}

// The model's handlers come off first, so its events no longer reach a host that is going away.
// Close comes before the surfaces are freed, as it detaches the canvas that would draw from them;
// it does nothing if the window was closed before.
WindowHost::~WindowHost() {
  window_model_->RedrawRequested.Remove(redrawToken_);
  window_model_->PointerCursorChanged.Remove(cursorToken_);
  ui::SystemNavigationManager::GetForCurrentView().VisibilityChanged.Remove(backVisibilityToken_);
  appearance_.reset();
  // The model may outlive this host and must not keep a pointer to the measurer; this also ends
  // the window's reference to itself.
  window_model_->SetTextMeasurer(nullptr);
  Close();
  if (backing_) cairo_surface_destroy(backing_);
  // Still valid if no frame was ever drawn: get waits for the thread and hands over the image,
  // which has no other owner then.
  if (prepared_.valid()) cairo_surface_destroy(prepared_.get());
}

// Attaches the handlers, with the host as a raw pointer in the user data. GTK expects plain C
// functions, so captureless lambdas adapt the arguments and mostly pass on to the static handler
// methods; the unary plus turns such a lambda into a function pointer.
void WindowHost::Connect() {
  g_signal_connect(back_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     auto* me = static_cast<WindowHost*>(self);
                     detail::RunGuarded([me] {
                       ui::SystemNavigationManager::GetForCurrentView().RequestBack();
                       gtk_widget_grab_focus(me->area_);
                       me->RequestFrame();
                     });
                   }),
                   this);
  backVisibilityToken_ = ui::SystemNavigationManager::GetForCurrentView().VisibilityChanged.Add(
      [this](const std::any&, const platform::EventArgs&) { UpdateBackButton(); });
  // The event reports changes, so the state at the start is read once by hand.
  UpdateBackButton();
  g_signal_connect(area_, "resize",
                   G_CALLBACK(+[](GtkDrawingArea* area, int width, int height, gpointer self) {
                     OnResize(GTK_WIDGET(area), width, height, self);
                   }),
                   this);
  g_signal_connect(area_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     auto* me = static_cast<WindowHost*>(self);
                     me->repaint_.InvalidateAll();
                     me->RequestFrame();
                   }),
                   this);
  // The window's surface exists once it is realised: whether it is shown (mapped, not minimised) is
  // the model window's Visible, which animations follow.
  g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* window, gpointer self) {
                     GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
                     if (!surface) return;
                     // Both properties feed the same check, as either can hide the window. These
                     // handlers sit on the surface, not on the window widget, so Close disconnects
                     // them there separately.
                     for (const char* change : {"notify::mapped", "notify::state"})
                       g_signal_connect(surface, change, G_CALLBACK(+[](GObject*, GParamSpec*, gpointer me) {
                                          detail::RunGuarded([me] { static_cast<WindowHost*>(me)->UpdateShown(); });
                                        }),
                                        self);
                   }),
                   this);
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow* window, gpointer self) -> gboolean {
                     return OnCloseRequest(GTK_WIDGET(window), self);
                   }),
                   this);

  // The canvas is the client widget, so the caret rectangle sent later is in its coordinates. The
  // host owns this reference until Close.
  im_ = gtk_im_multicontext_new();
  gtk_im_context_set_client_widget(im_, area_);
  // The text being composed is drawn by the window at the caret (DrawPreedit), not in a window of the
  // input method's own.
  gtk_im_context_set_use_preedit(im_, TRUE);
  g_signal_connect(im_, "commit", G_CALLBACK(+[](GtkIMContext* context, const char* text, gpointer self) {
                     OnCommit(context, text, self);
                   }),
                   this);
  g_signal_connect(im_, "preedit-changed",
                   G_CALLBACK(+[](GtkIMContext* context, gpointer self) { OnPreeditChanged(context, self); }),
                   this);

  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(
      keys, "key-pressed",
      G_CALLBACK(+[](GtkEventControllerKey* c, guint keyval, guint keycode, GdkModifierType state,
                     gpointer self) -> gboolean { return OnKeyPressed(c, keyval, keycode, state, self); }),
      this);
  g_signal_connect(
      keys, "key-released",
      G_CALLBACK(+[](GtkEventControllerKey* c, guint keyval, guint keycode, GdkModifierType state,
                     gpointer self) { OnKeyReleased(c, keyval, keycode, state, self); }),
      this);
  gtk_widget_add_controller(area_, keys);

  GtkEventController* focus = gtk_event_controller_focus_new();
  g_signal_connect(focus, "enter",
                   G_CALLBACK(+[](GtkEventControllerFocus* c, gpointer self) { OnFocusEnter(c, self); }),
                   this);
  g_signal_connect(focus, "leave",
                   G_CALLBACK(+[](GtkEventControllerFocus* c, gpointer self) { OnFocusLeave(c, self); }),
                   this);
  gtk_widget_add_controller(area_, focus);

  GtkGesture* click = gtk_gesture_click_new();
  // 0 accepts any button; the gesture would otherwise report the primary button alone.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  g_signal_connect(click, "pressed",
                   G_CALLBACK(+[](GtkGestureClick* g, int n, double x, double y, gpointer self) {
                     OnPressed(g, n, x, y, self);
                   }),
                   this);
  g_signal_connect(click, "released",
                   G_CALLBACK(+[](GtkGestureClick* g, int n, double x, double y, gpointer self) {
                     OnReleased(g, n, x, y, self);
                   }),
                   this);
  gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(click));

  GtkEventController* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "enter",
                   G_CALLBACK(+[](GtkEventControllerMotion* c, double x, double y, gpointer self) {
                     OnMotion(c, x, y, self);
                   }),
                   this);
  g_signal_connect(motion, "motion",
                   G_CALLBACK(+[](GtkEventControllerMotion* c, double x, double y, gpointer self) {
                     OnMotion(c, x, y, self);
                   }),
                   this);
  g_signal_connect(motion, "leave",
                   G_CALLBACK(+[](GtkEventControllerMotion* c, gpointer self) { OnLeave(c, self); }), this);
  gtk_widget_add_controller(area_, motion);

  GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  g_signal_connect(scroll, "scroll",
                   G_CALLBACK(+[](GtkEventControllerScroll* c, double dx, double dy,
                                  gpointer self) -> gboolean { return OnScroll(c, dx, dy, self); }),
                   this);
  gtk_widget_add_controller(area_, scroll);

  GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  g_signal_connect(drop, "drop",
                   G_CALLBACK(+[](GtkDropTarget* t, const GValue* value, double x, double y,
                                  gpointer self) -> gboolean { return OnDrop(t, value, x, y, self); }),
                   this);
  gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(drop));
}

// Shows the window, or presents it again if it is already up. The minimum size is set first so the
// first layout respects it, and the canvas takes the focus because the key handlers are attached
// there.
void WindowHost::Present() {
  if (closed_) return;
  UpdateMinimumSize();
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(area_);
  RequestFrame();
}

void WindowHost::Hide() {
  if (!closed_) gtk_widget_set_visible(window_, FALSE);
}

// Runs once; the destructor calls it again and returns at the test. closed_ is set before anything
// else, so RequestFrame and UpdateShown do nothing if they are reached during the teardown.
void WindowHost::Close() {
  if (closed_) return;
  closed_ = true;
  // These sources hold a raw pointer to the host and could run after it is gone. An id of 0 means
  // that none is pending; the one-shot callbacks reset it themselves, as GLib complains about
  // removing a finished source.
  if (throttle_) g_source_remove(throttle_), throttle_ = 0;
  if (iconIdle_) g_source_remove(iconIdle_), iconIdle_ = 0;
  if (animationTimer_) g_source_remove(animationTimer_), animationTimer_ = 0;
  if (pictureTimer_) g_source_remove(pictureTimer_), pictureTimer_ = 0;
  // The input method loses its client widget before that widget is destroyed, and im_ becomes
  // null, which the focus handlers and UpdateImCursor test.
  if (im_) {
    gtk_im_context_set_client_widget(im_, nullptr);
    g_signal_handlers_disconnect_by_data(im_, this);
    g_object_unref(im_);
    im_ = nullptr;
  }
  g_signal_handlers_disconnect_by_data(window_, this);
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_)))
    g_signal_handlers_disconnect_by_data(surface, this);
  reinterpret_cast<TarvolinCanvas*>(area_)->host = nullptr;
  gtk_window_destroy(GTK_WINDOW(window_));
}

// --- frames ---

ui::render::RenderTheme WindowHost::WindowTheme() {
  ui::render::RenderTheme theme;
  // The theme is read by the pages' markup; until then the renderer's own colours stand.
  auto palette = ui::markup::XamlResources::LoadedTheme();
  // Overwrites a colour only if the whole chain holds: a theme is loaded, it has the key, the
  // value is a dependency object and that object is a solid brush. At a break the renderer's
  // default stays, so a theme may leave out keys.
  auto take = [&palette](const char* key, ui::Color& color) {
    auto value = palette ? palette->Find(key) : nullptr;
    auto object = value ? std::any_cast<std::shared_ptr<ui::DependencyObject>>(value) : nullptr;
    if (auto brush = object ? std::dynamic_pointer_cast<ui::SolidColorBrush>(*object) : nullptr) color = brush->Color();
  };
  take("WindowBackgroundBrush", theme.WindowBackground);
  take("TextBrush", theme.Text);
  take("DisabledTextBrush", theme.DisabledText);
  take("PlaceholderTextBrush", theme.PlaceholderText);
  take("AccentBrush", theme.Accent);
  take("AccentTextBrush", theme.AccentText);
  take("ControlBackgroundBrush", theme.ControlBackground);
  take("ControlHoverBrush", theme.ControlHover);
  take("ControlPressedBrush", theme.ControlPressed);
  take("InputBackgroundBrush", theme.InputBackground);
  take("InputBorderBrush", theme.InputBorder);
  take("TrackBrush", theme.Track);
  take("FocusBrush", theme.Focus);
  take("OverlayBrush", theme.Overlay);
  theme.OutlineEveryFocus = true;
  return theme;
}

// The theme is requested first, since WindowTheme reads its colours from the loaded palette.
// Afterwards the picture is repainted whole, as any pixel may have changed colour.
void WindowHost::ApplyAppearance() {
  bool dark = appearance_->IsDark();
  ui::markup::XamlResources::SetRequestedTheme(dark ? "Dark" : "Light");
  // GTK's own parts (the header bar, the file chooser) take the same scheme as the pages.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (static_cast<bool>(current) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  renderer_.SetTheme(WindowTheme());
  // Remembers which palette the renderer has; UpdatePicture compares it at each frame and would
  // otherwise set the same colours a second time.
  paletteVersion_ = ui::markup::XamlResources::PaletteVersion();
  if (text_->TextScale() != appearance_->TextScale()) {
    text_->SetTextScale(appearance_->TextScale());
    // Setting the measurer again makes every text measure itself anew.
    window_model_->SetTextMeasurer(std::shared_ptr<const ui::render::ITextMeasurer>(window_model_, text_.get()));
  }
  repaint_.InvalidateAll();
  RequestFrame();
}

void WindowHost::UpdateBackButton() {
  if (closed_ || !back_) return;
  gtk_widget_set_visible(back_, ui::SystemNavigationManager::GetForCurrentView().AppViewBackButtonVisibility() ==
                                    ui::AppViewBackButtonVisibility::Visible);
}

// Asks for one frame, however many calls come before it: frameRequested_ stays set until
// UpdatePicture starts, and calls in between return at once. The draw is queued now if 33 ms have
// passed since the last frame began, and by a timer otherwise. GTK may still draw sooner by
// itself, for example on a resize.
void WindowHost::RequestFrame() {
  if (closed_ || frameRequested_) return;
  frameRequested_ = true;
  // With the last frame 10 ms ago, wait is 33000 - 10000 = 23000 microseconds. The monotonic clock
  // isn't moved by changes of the system time.
  gint64 wait = lastFrameMicros_ + FrameIntervalMicros - g_get_monotonic_time();
  if (wait <= 0) {
    gtk_widget_queue_draw(area_);
    return;
  }
  // Rounds up to whole milliseconds, so the timer isn't early: 22400 microseconds become 23 ms.
  throttle_ = g_timeout_add(
      static_cast<guint>((wait + 999) / 1000),
      [](gpointer self) -> gboolean {
        auto* me = static_cast<WindowHost*>(self);
        me->throttle_ = 0;
        gtk_widget_queue_draw(me->area_);
        return G_SOURCE_REMOVE;
      },
      this);
}

// Called at each frame, so it returns early when nothing changed and spares GTK a new layout.
// Fractions go up: 320.5 becomes 321.
void WindowHost::UpdateMinimumSize() {
  ui::Size minimum = window_model_->View().PreferredMinSize();
  if (minimum.Width == minimumSize_.Width && minimum.Height == minimumSize_.Height) return;
  minimumSize_ = minimum;
  gtk_widget_set_size_request(area_, static_cast<int>(std::ceil(minimum.Width)),
                              static_cast<int>(std::ceil(minimum.Height)));
}

// Makes backing_ match the frame and tells whether it is new. Width and height are view pixels, so
// the image has width * scale by height * scale device pixels: 800 by 600 at scale 2 gives 1600 by
// 1200. On true the caller has to repaint everything and reset the tiles, which still point at the
// destroyed image.
bool WindowHost::EnsureBacking(int width, int height, int scale) {
  if (backing_ && width == backingWidth_ && height == backingHeight_ && scale == backingScale_) return false;
  if (backing_) cairo_surface_destroy(backing_);
  backing_ = nullptr;
  if (prepared_.valid()) {
    // get waits for the thread if needed and empties the future, so the prepared image is
    // considered once. If its device pixels don't fit this frame, it is freed here.
    cairo_surface_t* ready = prepared_.get();
    if (cairo_image_surface_get_width(ready) == width * scale && cairo_image_surface_get_height(ready) == height * scale)
      backing_ = ready;
    else
      cairo_surface_destroy(ready);
  }
  if (!backing_)
    backing_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width * scale),
                                          std::max(1, height * scale));
  // From now on drawing into the image is in view pixels: 10 along means device pixel 20 at scale
  // 2.
  cairo_surface_set_device_scale(backing_, scale, scale);
  backingWidth_ = width, backingHeight_ = height, backingScale_ = scale;
  return true;
}

// Works out from the surface whether the window can be seen, and passes changes on to the model. A
// window without a surface counts as hidden. The model is told before the animation timer is
// looked at, which reads Visible().
void WindowHost::UpdateShown() {
  if (closed_) return;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  bool shown = surface && gdk_surface_get_mapped(surface);
  if (shown && GDK_IS_TOPLEVEL(surface))
    shown = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
  if (shown == window_model_->Visible()) return;
  window_model_->SetVisible(shown);
  UpdateAnimationTimer();
  if (shown) RequestFrame();
}

// Brings the timer in line with two conditions, animation and visibility: it starts if both hold
// and none runs, and stops when one fails. Calling it while the timer is already right changes
// nothing.
void WindowHost::UpdateAnimationTimer() {
  // What moves by itself rests while nobody can see the window.
  if (repaint_.Animating() && !animationTimer_ && window_model_->Visible()) {
    animationTimer_ = g_timeout_add(
        static_cast<guint>(FrameIntervalMicros / 1000),
        [](gpointer self) -> gboolean {
          static_cast<WindowHost*>(self)->repaint_.AdvanceAnimation();  // asks for a frame through the window
          return G_SOURCE_CONTINUE;
        },
        this);
  } else if ((!repaint_.Animating() || !window_model_->Visible()) && animationTimer_) {
    g_source_remove(animationTimer_);
    animationTimer_ = 0;
  }
}

// Brings backing_ and its tiles up to date for one frame, repainting no more than the dirty
// region. The steps depend on each other: pending scrolling and palette changes come before
// TakeRegion, so that what they touch is in the region, and the tiles are told after the new
// pixels are there.
void WindowHost::UpdatePicture(int width, int height, int scale) {
  // Cleared at the start, so a request that arises during this frame leads to another one.
  frameRequested_ = false;
  lastFrameMicros_ = g_get_monotonic_time();
  input_->ApplyPendingScroll();
  UpdateMinimumSize();
  if (EnsureBacking(width, height, scale)) {
    repaint_.InvalidateAll();
    tiles_.Reset(backing_, scale);
  }
  if (paletteVersion_ != ui::markup::XamlResources::PaletteVersion()) {
    // The theme was read (or took a palette) since: draw with its colours.
    renderer_.SetTheme(WindowTheme());
    paletteVersion_ = ui::markup::XamlResources::PaletteVersion();
    repaint_.InvalidateAll();
  }
  // These locals keep the two elements alive while PointerState holds them as raw pointers.
  auto hovered = input_->ElementUnderPointer();
  auto pressed = input_->PressedElement();
  ui::render::PointerState pointer{hovered.get(), pressed.get()};
  ui::Rect dirty = repaint_.TakeRegion(*window_model_, pointer);
  lastRepainted_ = ui::Rect::Empty();
  if (!dirty.IsEmpty()) {
    // Whole device pixels, one more around for antialiased edges that spill over an element's box.
    double left = std::max(0.0, std::floor(dirty.X) - 1), top = std::max(0.0, std::floor(dirty.Y) - 1);
    // Clamped to the window. A dirty span from 10.4 to 20.2 becomes 9 to 22: floor to 10, less 1,
    // and ceiling to 21, plus 1.
    double right = std::min<double>(width, std::ceil(dirty.Right()) + 1);
    double bottom = std::min<double>(height, std::ceil(dirty.Bottom()) + 1);
    lastRepainted_ = {left, top, right - left, bottom - top};
    cairo_t* target = cairo_create(backing_);
    {
      CairoDrawingContext context(target, *text_, images_.get());
      // The renderer is given the whole window; the clip keeps its drawing inside the region, so
      // the rest of the image stays as it was.
      context.PushClip(lastRepainted_);
      renderer_.SetAnimationFrame(repaint_.AnimationFrame());
      renderer_.Render(*window_model_, context, pointer);
      context.PopClip();
      // A repaint that draws no caret leaves the last known place, which DrawPreedit and
      // UpdateImCursor go on using.
      if (auto caret = context.LastCaret()) caret_ = *caret;
    }
    cairo_destroy(target);
    repaint_.Drawn(*window_model_, renderer_, lastRepainted_);
    tiles_.Changed(lastRepainted_);
  }
  UpdateAnimationTimer();
}

// Runs at the end of a frame, when caret_ is current. The icon part runs once, with the first
// frame that has content.
void WindowHost::FrameShown() {
  UpdateImCursor();
  if (window_model_->Content() && !iconSet_) {
    TraceStartup("first frame drawn");
    // The window's icon makes GTK load the icon theme and wait for it; the first frame doesn't need it.
    iconSet_ = true;
    iconIdle_ = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer self) -> gboolean {
          auto* me = static_cast<WindowHost*>(self);
          me->iconIdle_ = 0;
          gtk_window_set_icon_name(GTK_WINDOW(me->window_), me->application_.Id().c_str());
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
}

// Draws the same frame into a cairo context of the caller's, with the picture whole instead of in
// tiles.
void WindowHost::DrawFrame(cairo_t* cr, int width, int height, int scale) {
  UpdatePicture(width, height, scale);
  cairo_set_source_surface(cr, backing_, 0, 0);
  cairo_paint(cr);
  DrawPreedit(cr);
  FrameShown();
}

// Puts the tiles down first and the composed text above them. The extra cairo node spans the
// window and is added only while something is being composed, as GTK would have to draw it anew at
// each frame.
void WindowHost::SnapshotFrame(GtkSnapshot* snapshot, int width, int height, int scale) {
  if (width <= 0 || height <= 0) return;
  UpdatePicture(width, height, scale);
  tiles_.AppendTo(snapshot);
  if (!preedit_.empty() && !caret_.IsEmpty()) {
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
    DrawPreedit(cr);
    cairo_destroy(cr);
  }
  FrameShown();
}

// Tells the input method where the caret is, so that its candidate list can open beside it.
// Positions are cut to whole pixels, and a caret 0.5 wide is sent as 1 instead of 0.
void WindowHost::UpdateImCursor() {
  if (!im_ || caret_.IsEmpty()) return;
  GdkRectangle area{static_cast<int>(caret_.X), static_cast<int>(caret_.Y),
                    std::max(1, static_cast<int>(caret_.Width)),
                    std::max(1, static_cast<int>(caret_.Height))};
  gtk_im_context_set_cursor_location(im_, &area);
}

void WindowHost::OnResize(GtkWidget*, int width, int height, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    me->input_->Resize({static_cast<double>(width), static_cast<double>(height)});
    me->repaint_.InvalidateAll();
    me->RequestFrame();
  });
}

int WindowHost::OnCloseRequest(GtkWidget*, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([me] {
    if (me->CloseRequested) me->CloseRequested();
  });
  return TRUE;  // the window stays until the application has saved and calls Close()
}

// --- keys and text ---

ui::VirtualKey WindowHost::KeyOf(GdkEvent* event) const {
  // Shift+1 reports the value of '!', which has no virtual key of its own; the steps below find
  // the 1 behind it by asking what the same hardware key gives without modifiers.
  unsigned keyval = gdk_key_event_get_keyval(event);
  // Keys that type nothing (arrows, Enter, F1, the keypad's Enter) are what they say.
  if (gdk_keyval_to_unicode(keyval) == 0 || keyval == GDK_KEY_space)
    if (auto key = VirtualKeyFromKeyval(keyval); key != ui::VirtualKey::None) return key;
  // A key that types: the key's unshifted value on the layout in use, else on the first layout (a
  // Cyrillic or Greek layout's letters are named by the Latin layout's keys, as shortcuts expect).
  GdkDisplay* display = gtk_widget_get_display(area_);
  unsigned keycode = gdk_key_event_get_keycode(event);
  // The layout in use, then layout 0. A Cyrillic letter finds no virtual key in the first pass and
  // can get the Latin one in the second; if layout 0 is in use, both passes give the same.
  for (int layout : {static_cast<int>(gdk_key_event_get_layout(event)), 0}) {
    guint unshifted = 0;
    if (gdk_display_translate_key(display, keycode, static_cast<GdkModifierType>(0), layout, &unshifted,
                                  nullptr, nullptr, nullptr))
      if (auto key = VirtualKeyFromKeyval(unshifted); key != ui::VirtualKey::None) return key;
  }
  return VirtualKeyFromKeyval(keyval);
}

// Offers the key in turn to a composition under way, to the input layer, to the Ctrl+Q shortcut
// and to the input method; the first to take it ends the search. The result tells GTK whether to
// pass the event on.
int WindowHost::OnKeyPressed(void* controller, unsigned keyval, unsigned keycode, unsigned state,
                             void* self) {
  auto* me = static_cast<WindowHost*>(self);
  gboolean handled = FALSE;
  detail::RunGuarded([&] {
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    // While an input method composes, its keys are its own.
    if (me->preediting_) {
      // Such a key isn't noted in keysDown_, so its release causes no KeyUp.
      handled = gtk_im_context_filter_keypress(me->im_, event);
      return;
    }
    auto key = me->KeyOf(event);
    auto modifiers = ModifiersOf(state);
    if (key != ui::VirtualKey::None) {
      // A held key arrives as further presses. The hardware code is compared, not the key value,
      // which changes when Shift goes down or up in between.
      bool repeat = std::find(me->keysDown_.begin(), me->keysDown_.end(), keycode) != me->keysDown_.end();
      if (!repeat) me->keysDown_.push_back(keycode);
      me->RequestFrame();
      if (me->input_->KeyDown(key, modifiers, repeat)) {
        handled = TRUE;
        return;
      }
      // Reached only if the input layer left the key alone, and it wants Control by itself:
      // Ctrl+Shift+Q doesn't match.
      if (key == ui::VirtualKey::Q && modifiers == ui::VirtualKeyModifiers::Control) {
        if (me->CloseRequested) me->CloseRequested();
        handled = TRUE;
        return;
      }
    }
    // Nobody took the key: the input method turns it into text (committed through OnCommit).
    handled = gtk_im_context_filter_keypress(me->im_, event) || key != ui::VirtualKey::None;
  });
  // A key with a virtual key counts as handled even if nobody used it, so GTK doesn't take Tab or
  // the arrows to move the focus itself.
  return handled;
}

void WindowHost::OnKeyReleased(void* controller, unsigned keyval, unsigned keycode, unsigned state,
                               void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    gtk_im_context_filter_keypress(me->im_, event);
    auto down = std::find(me->keysDown_.begin(), me->keysDown_.end(), keycode);
    // No press was noted: the key went to a composition, or it went down before the focus came
    // here.
    if (down == me->keysDown_.end()) return;
    me->keysDown_.erase(down);
    auto key = me->KeyOf(event);
    if (key != ui::VirtualKey::None) me->input_->KeyUp(key, ModifiersOf(state));
    me->RequestFrame();
  });
}

void WindowHost::OnCommit(GtkIMContext*, const char* text, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    if (text && *text) me->input_->Text(text);
    me->RequestFrame();
  });
}

// Copies the text and frees GTK's string before going on. An empty string marks the end of a
// composition, and ShowPreedit then clears preediting_.
void WindowHost::OnPreeditChanged(GtkIMContext* context, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  char* preedit = nullptr;
  gtk_im_context_get_preedit_string(context, &preedit, nullptr, nullptr);
  std::string text = preedit ? preedit : "";
  g_free(preedit);
  detail::RunGuarded([&] { me->ShowPreedit(std::move(text)); });
}

// Keeps the composed text and preediting_ in step; OnKeyPressed uses the flag to leave keys to the
// input method. The draw is queued directly, without the spacing of RequestFrame.
void WindowHost::ShowPreedit(std::string text) {
  if (text == preedit_) return;
  preedit_ = std::move(text);
  preediting_ = !preedit_.empty();
  // The whole picture is shown again at each frame, so the composed text needs no repaint of its own.
  if (!closed_) gtk_widget_queue_draw(area_);
}

void WindowHost::DrawPreedit(cairo_t* cr) {
  if (preedit_.empty() || caret_.IsEmpty()) return;
  // Drawn over the picture, not into it: when composing ends, the next frame shows the text box again.
  constexpr double ReferenceSize = 16;
  double reference = text_->LineHeight(ReferenceSize);
  ui::render::TextRunStyle style;
  // Derives the font size from the caret's height: if a line at size 16 is 20 high, a caret 30
  // high gives 16 * 30 / 20 = 24. A zero reference would divide by zero, so 16 stands then.
  style.FontSize = reference > 0 ? ReferenceSize * caret_.Height / reference : ReferenceSize;
  style.Foreground = renderer_.Theme().Text;
  style.Underline = true;
  ui::Size size = text_->Measure(preedit_, style.FontSize, style.FontWeight);
  CairoDrawingContext context(cr, *text_);
  // Covers what lies under the composed text; the 2 extra pixels leave one on either side, as the
  // text starts at X + 1.
  context.FillRectangle({caret_.X, caret_.Y, size.Width + 2, std::max(size.Height, caret_.Height)},
                        renderer_.Theme().InputBackground);
  context.DrawText({caret_.X + 1, caret_.Y}, preedit_, style);
}

void WindowHost::OnFocusEnter(void*, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  if (me->im_) gtk_im_context_focus_in(me->im_);
}

// Releases go elsewhere from now on. A code left in keysDown_ would make the next press of that
// key look like a repeat.
void WindowHost::OnFocusLeave(void*, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  if (me->im_) gtk_im_context_focus_out(me->im_);
  me->keysDown_.clear();
}

// --- pointer, wheel and drops ---

void WindowHost::OnPressed(void* gesture, int, double x, double y, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    // A click in the picture brings the keys back to the canvas, before the model reacts to the
    // press.
    gtk_widget_grab_focus(me->area_);
    auto button = ButtonOf(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)));
    auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    me->input_->PointerPressed({x, y}, button, ModifiersOf(state));
    me->RequestFrame();
  });
}

void WindowHost::OnReleased(void* gesture, int, double x, double y, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    auto button = ButtonOf(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)));
    auto state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    me->input_->PointerReleased({x, y}, button, ModifiersOf(state));
    me->RequestFrame();
  });
}

// Also serves the enter signal, so hover is right before the pointer moves again. Coordinates are
// view pixels from the canvas's corner.
void WindowHost::OnMotion(void*, double x, double y, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    me->input_->PointerMoved({x, y});
    me->RequestFrame();
  });
}

void WindowHost::OnLeave(void*, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    me->input_->PointerLeft();
    me->RequestFrame();
  });
}

int WindowHost::OnScroll(void* controller, double dx, double dy, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  detail::RunGuarded([&] {
    auto* scroll = GTK_EVENT_CONTROLLER_SCROLL(controller);
    // The desktop's smooth scrolling gives pixels, which move the content as far; a wheel gives notches.
    bool smooth = gtk_event_controller_scroll_get_unit(scroll) == GDK_SCROLL_UNIT_SURFACE;
    auto modifiers =
        ModifiersOf(gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller)));
    // The scroll signal carries no position, so the last one the input layer saw is used.
    ui::Point at = me->input_->LastPointerPosition();
    auto scrolled = [&](double amount, ui::VirtualKeyModifiers with) {
      if (smooth) me->input_->PointerScroll(at, amount, with);
      else me->input_->PointerWheel(at, amount, with);
    };
    // A diagonal move has both parts and makes two calls, one per axis.
    if (dy != 0) scrolled(dy, modifiers);
    // Sideways scrolling is the wheel with Shift held, as the input layer reads it.
    if (dx != 0) scrolled(dx, modifiers | ui::VirtualKeyModifiers::Shift);
    me->RequestFrame();
  });
  return TRUE;
}

// Refuses what isn't a list of files or holds no paths; FALSE tells GTK that the drop wasn't
// accepted.
int WindowHost::OnDrop(void*, const void* value, double x, double y, void* self) {
  auto* me = static_cast<WindowHost*>(self);
  const GValue* files = static_cast<const GValue*>(value);
  if (!G_VALUE_HOLDS(files, GDK_TYPE_FILE_LIST)) return FALSE;
  auto paths = PathsOf(static_cast<const GdkFileList*>(g_value_get_boxed(files)));
  if (paths.empty()) return FALSE;
  detail::RunGuarded([&] {
    auto drop = me->input_->DropPaths({x, y}, std::move(paths));
    // The work can go on after this handler returns, so TRUE means that the drop was taken, not
    // that it has finished.
    async::FireAndForget(drop);
    me->RequestFrame();
  });
  return TRUE;
}

}  // namespace tarvolin::platform::window
