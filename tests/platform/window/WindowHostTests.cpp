// The desktop window around the object model: what GTK hands it (a drop of files, frames) reaches the
// input layer and the renderer, and a frame repaints only what changed.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ApplicationView.h"
#include "platform/ui/Border.h"
#include "platform/ui/DataPackageView.h"
#include "platform/ui/DragEventArgs.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/SystemNavigationManager.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/FileDrop.h"
#include "platform/window/TiledPicture.h"
#include "platform/window/WindowHost.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

using namespace tarvolin::platform::ui;
using tarvolin::platform::window::DesktopApplication;
using tarvolin::platform::window::WindowHost;

namespace {

// Each test gets an application registered under an id of its own and a host around the window of
// `ui`. `ui` is declared first and so destroyed last, which keeps its window there until the host
// is gone.
class WindowHostTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The private servers come before the application, because they put their addresses into this
    // process's environment, and a connection made earlier would reach the desktop of whoever runs
    // the tests.
    tarvolin::testing::TestXServer();
    tarvolin::testing::TestSessionBus();
    // The test's name in the id keeps one test's registration from being taken for the primary
    // instance of another on the bus they share.
    application =
        std::make_unique<DesktopApplication>(std::string("io.tarvolin.Tarvolin.Tests.") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A failure here ends SetUp, and gtest then skips the test body, so no test meets a null host.
    ASSERT_TRUE(application->Register());
    host = std::make_unique<WindowHost>(*application, ui.window, "Tarvolin");
  }
  void TearDown() override { host.reset(); }

  // Draws a frame of the host into an image of `width` x `height`, as GTK would on its frame clock,
  // and returns what it shows.
  tarvolin::testing::Pixels Frame(int width = 400, int height = 300) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    host->DrawFrame(cr, width, height, 1);
    cairo_destroy(cr);
    auto pixels = tarvolin::testing::Pixels::OfImage(surface);
    cairo_surface_destroy(surface);
    return pixels;
  }

  // Looks through the drawing area's controllers for the drop target. The list hands out a new
  // reference per item, released in each round, so the pointer returned is a borrowed one that
  // lasts while the widget keeps its controller. Null when there is none.
  GtkDropTarget* DropTarget() {
    GListModel* controllers = gtk_widget_observe_controllers(host->DrawingArea());
    GtkDropTarget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_DROP_TARGET(controller)) found = GTK_DROP_TARGET(controller);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
  }

  tarvolin::testing::UiTestScope ui{{400, 300}};
  std::unique_ptr<DesktopApplication> application;
  std::unique_ptr<WindowHost> host;
};

}  // namespace

TEST_F(WindowHostTests, FilesDroppedFromTheFileManagerReachThePageAsStorageItems) {
  auto folder = tarvolin::testing::MakeScratchFolder("drop");
  tarvolin::testing::WriteFile(folder / "photos.zip", "x");
  std::filesystem::create_directories(folder / "Прага");
  auto page = std::make_shared<StackPanel>();
  page->SetAllowDrop(true);
  page->SetBackground(std::make_shared<SolidColorBrush>(Color{255, 10, 10, 10}));
  std::vector<std::string> names;
  Point where;
  page->DragOver.Add(
      [](const std::any&, DragEventArgs& e) { e.AcceptedOperation = DataPackageOperation::Copy; });
  page->Drop.Add([&](const std::any&, DragEventArgs& e) {
    where = e.Position;
    for (auto& item : ui.dispatcher->RunUntil(e.DataView->GetStorageItemsAsync()))
      names.push_back(item->Name());
  });
  ui.window->SetContent(page);
  host->Input().Resize({400, 300});
  ui.Pump();

  // Each entry stands for one case: an existing file, a path with nothing there, a folder with a
  // non-ASCII name and a location on the web. PathsOf leaves out only the last; the missing path
  // passes it and drops out once the page asks for storage items.
  GSList* files = nullptr;
  for (auto path : {folder / "photos.zip", folder / "gone.7z", folder / "Прага"})
    files = g_slist_append(files, g_file_new_for_path(path.c_str()));
  files = g_slist_append(files, g_file_new_for_uri("http://example.com/remote.zip"));
  GdkFileList* list = gdk_file_list_new_from_list(files);
  g_slist_free_full(files, g_object_unref);
  EXPECT_EQ(tarvolin::platform::window::PathsOf(list),
            (std::vector<std::string>{(folder / "photos.zip").string(), (folder / "gone.7z").string(),
                                      (folder / "Прага").string()}))
      << "a location without a local path is left out";

  GValue value = G_VALUE_INIT;
  g_value_init(&value, GDK_TYPE_FILE_LIST);
  // The value takes the list over, and g_value_unset frees it, so the list is not freed
  // separately.
  g_value_take_boxed(&value, list);
  gboolean accepted = FALSE;
  // The arguments are variadic, so the coordinates must be written as doubles; a plain 120 would
  // be read wrongly. The last argument receives the handler's answer.
  g_signal_emit_by_name(DropTarget(), "drop", &value, 120.0, 80.0, &accepted);
  g_value_unset(&value);
  EXPECT_TRUE(accepted);
  ASSERT_TRUE(tarvolin::testing::PrivateXServer::WaitUntil([&] {
    ui.Pump();
    return !names.empty();
  }));
  EXPECT_EQ(names, (std::vector<std::string>{"photos.zip", "Прага"})) << "what no longer exists is left out";
  EXPECT_EQ(where.X, 120);
  EXPECT_EQ(where.Y, 80);
}

TEST_F(WindowHostTests, AProgressChangeRepaintsOnlyTheProgressBar) {
  auto page = std::make_shared<StackPanel>();
  for (int i = 0; i < 10; ++i)
    page->Children().Append(std::make_shared<TextBlock>("Line " + std::to_string(i)));
  auto bar = std::make_shared<ProgressBar>();
  // At a height of 8, the last check lets at most 11 of the 300 rows be repainted.
  bar->SetHeight(8);
  page->Children().Append(bar);
  ui.window->SetContent(page);
  host->Input().Resize({400, 300});
  ui.Pump();
  Frame();
  EXPECT_EQ(host->LastRepaintedArea(), (Rect{0, 0, 400, 300})) << "the first frame paints everything";
  Frame();
  EXPECT_TRUE(host->LastRepaintedArea().IsEmpty()) << "nothing changed";

  bar->SetValue(40);
  ui.Pump();
  Frame();
  Rect repainted = host->LastRepaintedArea();
  Rect barArea{0, bar->TransformToRoot().OffsetY, bar->ActualWidth(), bar->ActualHeight()};
  EXPECT_LE(repainted.Y, barArea.Y);
  EXPECT_GE(repainted.Bottom(), barArea.Bottom());
  EXPECT_LE(repainted.Height, barArea.Height + 3) << "whole pixels and one more around the bar, at most";
}

// Compares two snapshots around a progress change, at scale 1 and 2: node identity tells which
// tiles were made anew, and a drawing of the nodes is checked against DrawFrame.
TEST_F(WindowHostTests, GtkIsHandedNewTilesOnlyWhereAFrameRepaintedAndTheTilesShowThePicture) {
  auto page = std::make_shared<StackPanel>();
  page->SetBackground(std::make_shared<SolidColorBrush>(Color{255, 30, 60, 90}));
  for (int i = 0; i < 10; ++i)
    page->Children().Append(std::make_shared<TextBlock>("Line " + std::to_string(i)));
  auto bar = std::make_shared<ProgressBar>();
  bar->SetHeight(8);
  page->Children().Append(bar);
  ui.window->SetContent(page);
  host->Input().Resize({400, 300});
  ui.Pump();

  // The frame as GTK gets it: one node per tile.
  auto snapshot = [&](int scale) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    host->SnapshotFrame(snapshot, 400, 300, scale);
    return gtk_snapshot_free_to_node(snapshot);
  };
  // The children are borrowed from the root. Both roots are therefore kept to the end of the
  // round; were the first released early, a new tile could get an old one's address and pass for
  // unchanged.
  auto tiles = [](GskRenderNode* root) {
    std::vector<GskRenderNode*> found;
    for (guint i = 0; i < gsk_container_node_get_n_children(root); ++i) found.push_back(gsk_container_node_get_child(root, i));
    return found;
  };
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    GskRenderNode* first = snapshot(scale);
    ASSERT_EQ(gsk_render_node_get_node_type(first), GSK_CONTAINER_NODE);
    // TileSize counts device pixels, `side` the window's units; the counts are rounded up to take
    // in partial tiles at the edges. Were TileSize 256, scale 2 would give a side of 128, with
    // (400 + 127) / 128 = 4 columns and (300 + 127) / 128 = 3 rows.
    int side = tarvolin::platform::window::TiledPicture::TileSize / scale;
    std::size_t columns = (400 + side - 1) / side, rows = (300 + side - 1) / side;
    ASSERT_EQ(tiles(first).size(), columns * rows);

    // What GTK draws from the tiles is the window's picture.
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400 * scale, 300 * scale);
    cairo_surface_set_device_scale(drawn, scale, scale);
    cairo_t* cr = cairo_create(drawn);
    gsk_render_node_draw(first, cr);
    cairo_destroy(cr);
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400 * scale, 300 * scale);
    cairo_surface_set_device_scale(whole, scale, scale);
    cr = cairo_create(whole);
    host->DrawFrame(cr, 400, 300, scale);
    cairo_destroy(cr);
    auto fromTiles = tarvolin::testing::Pixels::OfImage(drawn), expected = tarvolin::testing::Pixels::OfImage(whole);
    EXPECT_TRUE(fromTiles.Data == expected.Data) << "the tiles do not show the picture";
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(whole);

    // Adds to the value the previous round left, because a fixed value would change nothing the
    // second time and leave the frame nothing to repaint.
    bar->SetValue(bar->Value() + 40);
    ui.Pump();
    GskRenderNode* second = snapshot(scale);
    Rect repainted = host->LastRepaintedArea();
    ASSERT_FALSE(repainted.IsEmpty());
    auto before = tiles(first), after = tiles(second);
    ASSERT_EQ(before.size(), after.size());
    std::size_t renewed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      // Tiles lie row by row. With 4 columns and a side of 128, tile 6 is in column 2 of row 1, at
      // 256, 128.
      Rect tile{static_cast<double>(i % columns * side), static_cast<double>(i / columns * side),
                static_cast<double>(side), static_cast<double>(side)};
      // Strict comparisons: a tile that merely shares an edge with the repainted area is not
      // touched.
      bool touched = repainted.X < tile.Right() && tile.X < repainted.Right() && repainted.Y < tile.Bottom() &&
                     tile.Y < repainted.Bottom();
      EXPECT_EQ(before[i] != after[i], touched) << "tile " << i;
      renewed += before[i] != after[i];
    }
    // The bar is 8 high and may straddle a border between two rows of tiles, hence twice the
    // columns.
    EXPECT_LE(renewed, 2 * columns) << "a progress change renews the tiles of its row, at most two";
    gsk_render_node_unref(first);
    gsk_render_node_unref(second);
  }
}

TEST_F(WindowHostTests, ThePagesMinimumSizeBecomesTheWindowsAndTheTitleIsShown) {
  ui.window->View().SetPreferredMinSize({500, 500});
  host->Present();
  int width = 0, height = 0;
  gtk_widget_get_size_request(host->DrawingArea(), &width, &height);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 500);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(host->NativeWindow())), "Tarvolin");
}

TEST_F(WindowHostTests, TextBeingComposedIsShownAtTheCaretUntilTheInputMethodEndsIt) {
  auto box = std::make_shared<TextBox>();
  // A fixed width at the top left corner puts the box exactly where the colours are counted, from
  // 0, 0 to 300 across.
  box->SetWidth(300);
  box->SetHorizontalAlignment(HorizontalAlignment::Left);
  box->SetVerticalAlignment(VerticalAlignment::Top);
  ui.window->SetContent(box);
  host->Input().Resize({400, 300});
  ui.Pump();
  ASSERT_TRUE(box->Focus(FocusState::Keyboard));
  ui.Pump();
  int height = static_cast<int>(box->ActualHeight());
  // Counting colours needs no knowledge of the font: the smoothed edges of glyphs bring in shades
  // the empty box lacks.
  auto shades = [&](const tarvolin::testing::Pixels& pixels) { return pixels.DistinctColours(0, 0, 300, height); };
  // Counted after the box has the focus, so that its focused look is part of every count and only
  // the composed text differs.
  auto plain = shades(Frame());

  host->ShowPreedit("東京");
  auto composing = shades(Frame());
  EXPECT_GT(composing, plain + 2) << "the composed glyphs show in the box";
  EXPECT_EQ(box->Text(), "") << "composing types nothing yet";

  host->ShowPreedit("");
  EXPECT_EQ(shades(Frame()), plain) << "the box looks as before once composing ends";
}

TEST_F(WindowHostTests, TheHeaderBarHoldsTheBackButtonWhileThePageOffersTheWayBack) {
  auto* header = gtk_window_get_titlebar(GTK_WINDOW(host->NativeWindow()));
  ASSERT_TRUE(header && GTK_IS_HEADER_BAR(header)) << "GTK's title bar, with the window's controls";
  EXPECT_TRUE(ui.window->View().HasSystemTitleBar()) << "so the page leaves out a title strip of its own";
  EXPECT_FALSE(ui.window->View().ShowsKeyLine()) << "each button shows its key";
  auto& manager = SystemNavigationManager::GetForCurrentView();
  int requests = 0;
  auto token = manager.BackRequested.Add([&](const std::any&, BackRequestedEventArgs& e) {
    ++requests;
    e.Handled = true;
  });
  manager.SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Collapsed);
  EXPECT_FALSE(gtk_widget_get_visible(host->BackButton())) << "the start page";
  manager.SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Visible);
  EXPECT_TRUE(gtk_widget_get_visible(host->BackButton())) << "a packing or unpacking page";
  g_signal_emit_by_name(host->BackButton(), "clicked");
  EXPECT_EQ(requests, 1) << "a click asks the page to go back, as Esc does";
  // The handler refers to the local `requests` and the manager is not the test's own, so the
  // handler has to go before the test returns.
  manager.BackRequested.Remove(token);
  manager.SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Collapsed);
}

TEST_F(WindowHostTests, TextFollowsTheDesktopsTextScale) {
  auto text = std::make_shared<TextBlock>("Tarvolin archives");
  // Aligned to the corner, the block is as large as its text rather than as the window.
  text->SetHorizontalAlignment(HorizontalAlignment::Left);
  text->SetVerticalAlignment(VerticalAlignment::Top);
  ui.window->SetContent(text);
  host->Input().Resize({400, 300});
  ui.Pump();
  double width = text->ActualWidth(), height = text->ActualHeight();
  ASSERT_GT(width, 40);

  GtkSettings* settings = gtk_settings_get_default();
  int previous = 0;
  // The settings belong to the whole process, so the old value is kept and put back, or later
  // tests would measure enlarged text.
  g_object_get(settings, "gtk-xft-dpi", &previous, nullptr);
  // The setting is in 1024ths of a dot per inch. The factor 1.5 below is 144 / 96 and so holds for
  // a desktop that starts at 96.
  g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);  // Xft.dpi 144: text half as large again
  ui.Pump();
  EXPECT_NEAR(text->ActualWidth(), width * 1.5, width * 0.1);
  EXPECT_NEAR(text->ActualHeight(), height * 1.5, height * 0.15);
  g_object_set(settings, "gtk-xft-dpi", previous, nullptr);
  ui.Pump();
  EXPECT_NEAR(text->ActualWidth(), width, 1) << "and back";
}

