// The window's picture as GTK is given it: a grid of tiles, each a render node that shows one square
// of the picture. GTK compares the nodes of one frame with those of the last and redraws the window
// only where they differ, so a frame that repainted a small area (a panel's animation, a blinking
// caret) costs GTK that area, not the whole window. A tile keeps its node until its part of the
// picture is painted again.
//
// UI thread only.
#pragma once

#include <vector>

#include "platform/ui/Rect.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GskRenderNode GskRenderNode;
typedef struct _GdkSnapshot GtkSnapshot;

namespace tarvolin::platform::window {

class TiledPicture {
 public:
  /// The side of a tile, in device pixels.
  static constexpr int TileSize = 128;

  TiledPicture() = default;
  ~TiledPicture();
  TiledPicture(const TiledPicture&) = delete;
  TiledPicture& operator=(const TiledPicture&) = delete;

  /// Takes `picture` (a cairo image surface at `scale` device pixels per view pixel) as the picture to
  /// show; every tile is made anew from it.
  void Reset(cairo_surface_t* picture, int scale);
  /// The picture changed inside `area` (view pixels): the tiles it touches are made anew.
  void Changed(ui::Rect area);
  /// Appends the tiles to `snapshot`, in view pixels from the origin.
  void AppendTo(GtkSnapshot* snapshot);
  /// The node of the tile at `column`, `row` (made now when it is new or changed); owned by the picture.
  GskRenderNode* Tile(int column, int row);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

 private:
  void Clear();

  cairo_surface_t* picture_ = nullptr;  // not owned
  int scale_ = 1;
  int width_ = 0, height_ = 0;  // of the picture, in device pixels
  int columns_ = 0, rows_ = 0;
  std::vector<GskRenderNode*> tiles_;
};

}  // namespace tarvolin::platform::window
