/*
 * Maps drawing calls onto a borrowed cairo context and keeps decoded pictures between frames.
 * Shapes follow one pattern: reject what would show nothing, then build a path and fill or stroke
 * it in the colour times the current opacity. Clips and transforms are cairo saves counted
 * together, so they must be popped in the reverse order of pushing, while opacity has a stack of
 * its own. DrawImage takes its surface from ImageCache, which checks the file at each request,
 * reloads it when it changed and steps animations.
 */
#include "platform/window/CairoDrawingContext.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/ui/Image.h"
#include "platform/window/PangoTextMeasurer.h"

namespace tarvolin::platform::window {

namespace {

// Copies the pixels into a new surface that the caller must destroy, so the pixbuf may be released
// afterwards.
cairo_surface_t* SurfaceOf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

}  // namespace

// The decoded state of one source. A still picture keeps only a surface; an animation also keeps
// its iterator and the frame the surface was made from. After a failed load all pointers are null,
// and the stamp prevents a retry until the file changes.
struct ImageCache::Entry {
  bool loaded = false;
  std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamp;
  cairo_surface_t* surface = nullptr;
  GdkPixbufAnimation* animation = nullptr;
  GdkPixbufAnimationIter* iterator = nullptr;
  GdkPixbuf* frame = nullptr;  // the iterator's, not owned

  ~Entry() { Clear(); }
  void Clear() {
    if (surface) cairo_surface_destroy(surface);
    if (iterator) g_object_unref(iterator);
    if (animation) g_object_unref(animation);
    surface = nullptr;
    iterator = nullptr;
    animation = nullptr;
    frame = nullptr;
  }
  void Load(const std::string& path) {
    Clear();
    if (path.empty()) return;
    animation = gdk_pixbuf_animation_new_from_file(path.c_str(), nullptr);
    if (!animation) return;
    if (gdk_pixbuf_animation_is_static_image(animation)) {
      // The still pixbuf belongs to the animation, so it has to be copied before the animation is
      // released below.
      if (GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation)) surface = SurfaceOf(still);
      g_object_unref(animation);
      animation = nullptr;
      return;
    }
    iterator = gdk_pixbuf_animation_get_iter(animation, nullptr);
    frame = gdk_pixbuf_animation_iter_get_pixbuf(iterator);
    if (frame) surface = SurfaceOf(frame);
  }
  /// Moves an animation on to the frame of now.
  void Advance() {
    if (!iterator || !gdk_pixbuf_animation_iter_advance(iterator, nullptr)) return;
    GdkPixbuf* now = gdk_pixbuf_animation_iter_get_pixbuf(iterator);
    if (!now || now == frame) return;
    frame = now;
    if (surface) cairo_surface_destroy(surface);
    surface = SurfaceOf(frame);
  }
};

ImageCache::ImageCache() = default;
// Defined here, where Entry is complete, because destroying the map's unique_ptrs needs the full
// type.
ImageCache::~ImageCache() = default;

// The surface stays the cache's: the caller must not destroy it, and a later Get may replace it.
cairo_surface_t* ImageCache::Get(const std::string& source) {
  auto& entry = entries_[source];
  if (!entry) entry = std::make_unique<Entry>();
  std::string path = ui::Image::LocalPathOf(source);
  std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamp;
  std::error_code error;
  if (!path.empty()) {
    auto size = std::filesystem::file_size(path, error);
    auto time = error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, error);
    if (!error) stamp.emplace(size, time);
  }
  // Load runs on the first request and whenever the stamp differs. A file that vanishes leaves the
  // stamp empty, which loads an empty path and so drops the old picture; one that appears later
  // gets a stamp and is read.
  if (!entry->loaded || entry->stamp != stamp) {
    entry->Load(stamp ? path : std::string());
    entry->loaded = true;
    entry->stamp = stamp;
  }
  entry->Advance();
  if (entry->iterator && frameDue_) {
    // A delay of -1 means the frame stays for good, so no further drawing is asked for.
    int delay = gdk_pixbuf_animation_iter_get_delay_time(entry->iterator);
    if (delay > 0) frameDue_(delay);
  }
  return entry->surface;
}

CairoDrawingContext::CairoDrawingContext(cairo_t* cr, const PangoTextMeasurer& text, ImageCache* images)
    : cr_(cr), text_(text), images_(images) {
  // The bottom entry is full opacity and PopOpacity never removes it, so back() is always valid.
  opacities_.push_back(1.0);
  cairo_save(cr_);
}

CairoDrawingContext::~CairoDrawingContext() {
  // Unbalanced pushes of a failed frame must not leak into the next user of the cairo context.
  while (saves_-- > 0) cairo_restore(cr_);
  cairo_restore(cr_);
}

void CairoDrawingContext::SetColor(ui::Color color) {
  cairo_set_source_rgba(cr_, color.R / 255.0, color.G / 255.0, color.B / 255.0,
                        color.A / 255.0 * opacities_.back());
}

void CairoDrawingContext::RoundedRectangle(ui::Rect rect, double radius) {
  // A radius over half the shorter side would make the arcs overlap: 50 on a 100 by 20 rectangle
  // becomes 10, giving round ends.
  radius = std::min({radius, rect.Width / 2, rect.Height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr_, rect.X, rect.Y, rect.Width, rect.Height);
    return;
  }
  constexpr double Quarter = M_PI / 2;
  double left = rect.X, top = rect.Y, right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
  // Without a new sub-path, a line would join the first arc to whatever point was current. The
  // arcs run clockwise from the top right corner, and cairo adds the straight sides between them.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, right - radius, top + radius, radius, -Quarter, 0);
  cairo_arc(cr_, right - radius, bottom - radius, radius, 0, Quarter);
  cairo_arc(cr_, left + radius, bottom - radius, radius, Quarter, 2 * Quarter);
  cairo_arc(cr_, left + radius, top + radius, radius, 2 * Quarter, 3 * Quarter);
  cairo_close_path(cr_);
}

void CairoDrawingContext::FillRectangle(ui::Rect rect, ui::Color color, double cornerRadius) {
  if (rect.IsEmpty() || rect.Width <= 0 || rect.Height <= 0 || color.A == 0) return;
  SetColor(color);
  RoundedRectangle(rect, cornerRadius);
  cairo_fill(cr_);
}

void CairoDrawingContext::StrokeRectangle(ui::Rect rect, ui::Color color, double thickness,
                                          double cornerRadius) {
  if (rect.IsEmpty() || thickness <= 0 || color.A == 0) return;
  // The line lies inside the rectangle: its middle runs half a thickness in from the edge.
  double half = thickness / 2;
  // A 10 by 10 rectangle with thickness 2 gets a centre line of 8 by 8, one unit in, so the ink
  // reaches exactly the outer edge. The radius shrinks by the same half to keep the outer corner
  // as asked.
  ui::Rect inner{rect.X + half, rect.Y + half, rect.Width - thickness, rect.Height - thickness};
  // The line would be wider than the rectangle itself, so a fill covers the same area.
  if (inner.Width < 0 || inner.Height < 0) return FillRectangle(rect, color, cornerRadius);
  SetColor(color);
  RoundedRectangle(inner, std::max(0.0, cornerRadius - half));
  cairo_set_line_width(cr_, thickness);
  cairo_stroke(cr_);
}

void CairoDrawingContext::DrawText(ui::Point origin, std::string_view text,
                                   const ui::render::TextRunStyle& style) {
  if (text.empty() || style.Foreground.A == 0) return;
  PangoLayout* layout = text_.Layout(text, style.FontSize, style.FontWeight, style.Underline);
  SetColor(style.Foreground);
  cairo_move_to(cr_, origin.X, origin.Y);
  pango_cairo_show_layout(cr_, layout);
  // Drops the current point left by the move, so it cannot become part of the next path.
  cairo_new_path(cr_);
}

// The bar is an ordinary fill, so clip, transform and opacity affect it. Its place is recorded
// now, while the pushed transforms still apply, and each later caret replaces it.
void CairoDrawingContext::DrawCaret(ui::Point top, double height, ui::Color color) {
  FillRectangle({top.X, top.Y, 1.5, height}, color);
  double x = top.X, y = top.Y, bottomX = top.X, bottomY = top.Y + height;
  cairo_user_to_device(cr_, &x, &y);
  cairo_user_to_device(cr_, &bottomX, &bottomY);
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr_), &scaleX, &scaleY);
  caret_ = ui::Rect{x / scaleX, y / scaleY, 1.5, (bottomY - y) / scaleY};
}

void CairoDrawingContext::DrawFocusRectangle(ui::Rect rect, ui::Color color) {
  if (rect.IsEmpty() || rect.Width <= 1 || rect.Height <= 1 || color.A == 0) return;
  // A solid ring two pixels wide just inside the rectangle, in the theme's focus colour: plain to
  // see on either palette, where a dotted line one pixel wide was easy to miss.
  cairo_save(cr_);
  cairo_set_line_width(cr_, 2);
  SetColor(color);
  cairo_rectangle(cr_, rect.X + 1, rect.Y + 1, rect.Width - 2, rect.Height - 2);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void CairoDrawingContext::DrawImage(ui::Rect rect, const std::string& source) {
  if (rect.IsEmpty() || rect.Width <= 0 || rect.Height <= 0) return;
  cairo_surface_t* picture = images_ ? images_->Get(source) : nullptr;
  if (!picture) {
    // What the picture would cover, so the layout still reads.
    StrokeRectangle(rect, ui::Color{0x60, 0x80, 0x80, 0x80}, 1);
    return;
  }
  int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0) return;
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.X, rect.Y, rect.Width, rect.Height);
  cairo_clip(cr_);
  cairo_translate(cr_, rect.X, rect.Y);
  // Stretches the picture to the rectangle without keeping its proportions: 400 by 400 into 200 by
  // 100 scales by 0.5 and 0.25.
  cairo_scale(cr_, rect.Width / width, rect.Height / height);
  cairo_set_source_surface(cr_, picture, 0, 0);
  // The filter belongs to the pattern that setting the source just created, so it must follow that
  // call.
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr_, opacities_.back());
  cairo_restore(cr_);
}

void CairoDrawingContext::AppendPath(const ui::render::PathGeometry& path) {
  using Verb = ui::render::PathGeometry::Verb;
  cairo_new_path(cr_);
  for (const auto& segment : path.Segments()) {
    switch (segment.Kind) {
      case Verb::MoveTo:
        cairo_move_to(cr_, segment.Points[0].X, segment.Points[0].Y);
        break;
      case Verb::LineTo:
        cairo_line_to(cr_, segment.Points[0].X, segment.Points[0].Y);
        break;
      case Verb::CubicTo:
        cairo_curve_to(cr_, segment.Points[0].X, segment.Points[0].Y, segment.Points[1].X,
                       segment.Points[1].Y, segment.Points[2].X, segment.Points[2].Y);
        break;
      case Verb::Close:
        cairo_close_path(cr_);
        break;
    }
  }
}

void CairoDrawingContext::FillPath(const ui::render::PathGeometry& path, ui::Color color) {
  if (path.IsEmpty() || color.A == 0) return;
  AppendPath(path);
  SetColor(color);
  cairo_fill(cr_);
}

void CairoDrawingContext::StrokePath(const ui::render::PathGeometry& path, ui::Color color,
                                     double thickness) {
  if (path.IsEmpty() || color.A == 0 || thickness <= 0) return;
  AppendPath(path);
  SetColor(color);
  cairo_set_line_width(cr_, thickness);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr_);
}

void CairoDrawingContext::PushClip(ui::Rect rect) {
  cairo_save(cr_);
  ++saves_;
  // An empty rectangle must still clip, to no area at all, so that everything stays hidden until
  // the matching pop.
  if (rect.IsEmpty())
    cairo_rectangle(cr_, 0, 0, 0, 0);
  else
    cairo_rectangle(cr_, rect.X, rect.Y, rect.Width, rect.Height);
  cairo_clip(cr_);
}

void CairoDrawingContext::PopClip() {
  // Protects the constructor's own save, which only the destructor may undo.
  if (saves_ == 0) return;
  --saves_;
  cairo_restore(cr_);
}

void CairoDrawingContext::PushOpacity(double opacity) {
  // Entries hold the product of all levels: 0.5 inside 0.5 stores 0.25.
  opacities_.push_back(opacities_.back() * std::clamp(opacity, 0.0, 1.0));
}

void CairoDrawingContext::PopOpacity() {
  if (opacities_.size() > 1) opacities_.pop_back();
}

void CairoDrawingContext::PushTransform(const ui::Matrix& transform) {
  cairo_save(cr_);
  ++saves_;
  if (!transform.HasInverse()) {
    // Flattened to nothing (a scale of 0): nothing shows. Cairo would stop drawing for good on a
    // matrix it cannot invert, so clip everything away instead.
    cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    return;
  }
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, transform.M11, transform.M12, transform.M21, transform.M22, transform.OffsetX,
                    transform.OffsetY);
  cairo_transform(cr_, &matrix);
}

// PushTransform makes exactly one save on both of its paths, so one restore undoes it.
void CairoDrawingContext::PopTransform() { PopClip(); }

bool CairoDrawingContext::IsClippedOut(ui::Rect rect) const {
  if (rect.IsEmpty()) return true;
  double left, top, right, bottom;
  // The extents come back in current user coordinates, the same as the rectangle's. They are only
  // a bounding box, so a result of false does not promise that something shows; merely touching an
  // edge counts as out.
  cairo_clip_extents(cr_, &left, &top, &right, &bottom);
  return rect.X >= right || rect.Y >= bottom || rect.X + rect.Width <= left || rect.Y + rect.Height <= top;
}

}  // namespace tarvolin::platform::window
