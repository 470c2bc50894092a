// Draws the renderer's element tree with cairo: on the window's drawing area (whose cairo context
// GTK has already scaled to the display) or on an image in memory. Text runs are the Pango layouts
// the window's measurer made for layout, so text is drawn exactly where it was measured. Opacity
// multiplies into the colours drawn, which is what the interface's translucent layers need and costs
// no offscreen group. Pictures are read once per source and kept.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/render/DrawingContext.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tarvolin::platform::window {

class PangoTextMeasurer;

/// Pictures by source, decoded once per version of their file (its size and modification time): a
/// picture that could not be read is not tried again every frame, but a file written anew (a download
/// that succeeded at last) is read again. An animated GIF moves on to its current frame at each Get and
/// asks, through the frame-due callback, to be drawn again when its next frame is due. Shared by every
/// frame of a window.
class ImageCache {
 public:
  ImageCache();
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;
  /// The picture of `source` ("ms-appx:///…" from the package, a file:// URI or a path), or null when
  /// it cannot be read.
  cairo_surface_t* Get(const std::string& source);
  /// Called with the milliseconds until an animation drawn now shows its next frame.
  void SetFrameDue(std::function<void(int milliseconds)> frameDue) { frameDue_ = std::move(frameDue); }

 private:
  struct Entry;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
  std::function<void(int)> frameDue_;
};

class CairoDrawingContext final : public ui::render::DrawingContext {
 public:
  /// Draws on `cr` (not owned) with `text`'s layouts; pictures come from `images` (null: none drawn).
  CairoDrawingContext(cairo_t* cr, const PangoTextMeasurer& text, ImageCache* images = nullptr);
  ~CairoDrawingContext() override;

  void FillRectangle(ui::Rect rect, ui::Color color, double cornerRadius = 0) override;
  void StrokeRectangle(ui::Rect rect, ui::Color color, double thickness, double cornerRadius = 0) override;
  void DrawText(ui::Point origin, std::string_view text, const ui::render::TextRunStyle& style) override;
  void DrawCaret(ui::Point top, double height, ui::Color color) override;
  void DrawFocusRectangle(ui::Rect rect, ui::Color color) override;
  void DrawImage(ui::Rect rect, const std::string& source) override;
  void FillPath(const ui::render::PathGeometry& path, ui::Color color) override;
  void StrokePath(const ui::render::PathGeometry& path, ui::Color color, double thickness) override;
  void PushClip(ui::Rect rect) override;
  void PopClip() override;
  void PushOpacity(double opacity) override;
  void PopOpacity() override;
  void PushTransform(const ui::Matrix& transform) override;
  void PopTransform() override;
  bool IsClippedOut(ui::Rect rect) const override;

  /// Where the last caret drawn stands, in the coordinates the context started with (the window's),
  /// for the input method's candidate window; nothing when no caret was drawn.
  std::optional<ui::Rect> LastCaret() const { return caret_; }

 private:
  void SetColor(ui::Color color);
  void RoundedRectangle(ui::Rect rect, double radius);
  void AppendPath(const ui::render::PathGeometry& path);

  cairo_t* cr_;
  const PangoTextMeasurer& text_;
  ImageCache* images_;
  std::vector<double> opacities_;
  int saves_ = 0;
  std::optional<ui::Rect> caret_;
};

}  // namespace tarvolin::platform::window
