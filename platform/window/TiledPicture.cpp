/*
 * Cuts a cairo image into squares of 128 device pixels and keeps a render node for each, made when
 * first asked for. Reset sets up the empty grid, Changed drops the nodes under a repainted area,
 * and AppendTo fills the gaps and hands over the whole grid. The image isn't owned and is read
 * when a node is made, so it must stay alive until the next Reset, and Changed must follow each
 * painting into it.
 */
#include "platform/window/TiledPicture.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvolin::platform::window {

TiledPicture::~TiledPicture() { Clear(); }

void TiledPicture::Clear() {
  for (GskRenderNode* tile : tiles_)
    if (tile) gsk_render_node_unref(tile);
  tiles_.clear();
}

// A null picture gives an empty grid, on which Changed and AppendTo do nothing.
void TiledPicture::Reset(cairo_surface_t* picture, int scale) {
  Clear();
  picture_ = picture;
  scale_ = std::max(1, scale);
  width_ = picture ? cairo_image_surface_get_width(picture) : 0;
  height_ = picture ? cairo_image_surface_get_height(picture) : 0;
  // Rounds up, so a partial tile covers the rest: a width of 300 gives (300 + 127) / 128 = 3
  // columns.
  columns_ = (width_ + TileSize - 1) / TileSize;
  rows_ = (height_ + TileSize - 1) / TileSize;
  tiles_.assign(static_cast<std::size_t>(columns_) * rows_, nullptr);
}

void TiledPicture::Changed(ui::Rect area) {
  if (area.IsEmpty() || tiles_.empty()) return;
  int left = std::max(0, static_cast<int>(std::floor(area.X * scale_)) / TileSize);
  int top = std::max(0, static_cast<int>(std::floor(area.Y * scale_)) / TileSize);
  // The right and bottom edges are exclusive: an area ending at device pixel 128 gives 127 / 128 =
  // 0 and leaves column 1 alone.
  int right = std::min(columns_ - 1, static_cast<int>(std::ceil(area.Right() * scale_) - 1) / TileSize);
  int bottom = std::min(rows_ - 1, static_cast<int>(std::ceil(area.Bottom() * scale_) - 1) / TileSize);
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column)
      if (GskRenderNode*& tile = tiles_[static_cast<std::size_t>(row) * columns_ + column]) {
        gsk_render_node_unref(tile);
        tile = nullptr;
      }
}

GskRenderNode* TiledPicture::Tile(int column, int row) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
  GskRenderNode*& tile = tiles_[static_cast<std::size_t>(row) * columns_ + column];
  if (tile) return tile;
  // The tile's pixels are copied into an image of its own, which its node keeps: the picture goes on
  // being painted, and the node must go on showing what it showed.
  cairo_surface_flush(picture_);
  const unsigned char* data = cairo_image_surface_get_data(picture_);
  int stride = cairo_image_surface_get_stride(picture_);
  int x = column * TileSize, y = row * TileSize;
  // Edge tiles are cut to the picture: with a width of 300, column 2 starts at 256 and is 44 wide.
  int width = std::min(TileSize, width_ - x), height = std::min(TileSize, height_ - y);
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* target = cairo_image_surface_get_data(pixels);
  int targetStride = cairo_image_surface_get_stride(pixels);
  for (int line = 0; line < height; ++line)
    std::memcpy(target + static_cast<std::size_t>(line) * targetStride,
                data + static_cast<std::size_t>(y + line) * stride + static_cast<std::size_t>(x) * 4,
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(pixels);
  // With the device scale set, one pixel of the copy fills one device pixel, while the bounds
  // below are in view pixels: at scale 2 a full tile spans 64.
  cairo_surface_set_device_scale(pixels, scale_, scale_);
  double scale = scale_;
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(x / scale), static_cast<float>(y / scale),
                                              static_cast<float>(width / scale), static_cast<float>(height / scale));
  // A node that paints an image: GTK draws it only where its frame changed (an image node would be
  // converted whole at every frame).
  tile = gsk_cairo_node_new(&bounds);
  cairo_t* cr = gsk_cairo_node_get_draw_context(tile);
  cairo_set_source_surface(cr, pixels, x / scale, y / scale);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The node's drawing holds its own reference to the pixels, so this drops just the local one.
  cairo_surface_destroy(pixels);
  return tile;
}

void TiledPicture::AppendTo(GtkSnapshot* snapshot) {
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column) {
      gtk_snapshot_append_node(snapshot, Tile(column, row));
    }
}

}  // namespace tarvolin::platform::window
