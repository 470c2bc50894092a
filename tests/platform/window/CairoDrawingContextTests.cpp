// The desktop window's drawing: element trees rendered by the shared renderer through cairo and
// Pango into an image in memory, checked by probing the pixels of known places.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/render/Renderer.h"
#include "platform/window/CairoDrawingContext.h"
#include "platform/window/PangoTextMeasurer.h"
#include "platform/window/WindowHost.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

using namespace tarvolin::platform::ui;
using tarvolin::platform::window::CairoDrawingContext;
using tarvolin::platform::window::PangoTextMeasurer;
using tarvolin::testing::Pixels;

namespace {

constexpr Color Red{255, 220, 20, 20};
constexpr Color Blue{255, 20, 40, 230};
constexpr Color White{255, 255, 255, 255};

// Alpha is dropped, because the image's pixels are plain 0xRRGGBB values. Red becomes 0xDC1414.
std::uint32_t Rgb(Color c) { return (std::uint32_t(c.R) << 16) | (std::uint32_t(c.G) << 8) | c.B; }

// Left and top alignment keep the element at the window's origin in its own size instead of
// stretching, so probes can count from (0, 0). NAN means that a dimension is not set and layout
// decides it.
template <typename T>
std::shared_ptr<T> Placed(std::shared_ptr<T> element, double width = NAN, double height = NAN) {
  element->SetHorizontalAlignment(HorizontalAlignment::Left);
  element->SetVerticalAlignment(VerticalAlignment::Top);
  if (!std::isnan(width)) element->SetWidth(width);
  if (!std::isnan(height)) element->SetHeight(height);
  return element;
}

// Full blocks: a run of them is one solid bar of the text's colour, as wide as Pango measured it.
std::string Blocks(int count) {
  std::string text;
  // One escape is a single character of three UTF-8 bytes, so `count` is in characters, not bytes.
  for (int i = 0; i < count; ++i) text += "\u2588";
  return text;
}

// Tests build elements, pass them to Draw and probe the returned pixels. The same measurer serves
// layout and drawing, so text is drawn with the measurements that sized its box. The renderer
// lasts for the whole test and supplies the theme colours the probes expect.
class CairoDrawingContextTests : public ::testing::Test {
 protected:
  // Lays `content` out in a window of `size` measured by Pango and draws it at `scale`.
  Pixels Draw(const std::shared_ptr<UIElement>& content, Size size, int scale = 1,
              const std::function<void(UIElement&)>& prepare = nullptr) {
    tarvolin::testing::UiTestScope ui{size};
    // The measurer is set before the content and the first Pump, so that the very first layout
    // already uses Pango's text sizes.
    ui.window->SetTextMeasurer(measurer);
    ui.window->SetContent(content);
    ui.Pump();
    // The element is laid out in the window before `prepare` touches it, which matters for changes
    // such as focus. The second Pump brings the change into effect before drawing.
    if (prepare) {
      prepare(*content);
      ui.Pump();
    }
    int width = static_cast<int>(size.Width) * scale, height = static_cast<int>(size.Height) * scale;
    // The image is sized in device pixels while the device scale keeps drawing in layout units: a
    // 200 by 80 window at scale 2 gives a 400 by 160 image.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    {
      // The inner block ends the context's life before the cairo_t it draws with is destroyed.
      CairoDrawingContext context(cr, *measurer);
      renderer.Render(*ui.window, context);
    }
    cairo_destroy(cr);
    // The pixels are taken while the surface still exists; the caller gets them after it has been
    // destroyed.
    auto pixels = Pixels::OfImage(surface);
    cairo_surface_destroy(surface);
    ui.window->SetTextMeasurer(nullptr);
    return pixels;
  }

  // Naming the family keeps text sizes from following the desktop's default font setting.
  std::shared_ptr<PangoTextMeasurer> measurer = std::make_shared<PangoTextMeasurer>("DejaVu Sans");
  tarvolin::platform::ui::render::Renderer renderer;
};

}  // namespace

TEST_F(CairoDrawingContextTests, ABordersBackgroundAndEdgeFillTheirPlaceAtEveryScale) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    auto border = Placed(std::make_shared<Border>(), 100, 50);
    border->SetBackground(std::make_shared<SolidColorBrush>(Red));
    border->SetBorderBrush(std::make_shared<SolidColorBrush>(Blue));
    border->SetBorderThickness({4, 4, 4, 4});
    auto pixels = Draw(border, {200, 80}, scale);
    // Converts layout units to a device pixel, rounding down. With a 4 unit edge, 3.5 is pixel 3
    // at scale 1 and pixel 7 at scale 2, the edge's last pixel in both cases.
    auto at = [&](double x, double y) { return pixels.At(int(x * scale), int(y * scale)); };
    EXPECT_EQ(at(50, 25), Rgb(Red)) << "the middle";
    EXPECT_EQ(at(0.5, 0.5), Rgb(Blue)) << "the corner";
    EXPECT_EQ(at(3.5, 25), Rgb(Blue)) << "the inner side of the left edge";
    EXPECT_EQ(at(4.5, 25), Rgb(Red)) << "just inside the edge";
    EXPECT_EQ(at(99.5, 49.5), Rgb(Blue)) << "the far corner";
    EXPECT_EQ(at(100.5, 25), Rgb(renderer.Theme().WindowBackground)) << "just outside";
    EXPECT_EQ(at(150, 70), Rgb(renderer.Theme().WindowBackground));
  }
}

TEST_F(CairoDrawingContextTests, TextIsDrawnWhereItWasMeasuredAndClippedAtItsBoxsEdge) {
  auto panel = Placed(std::make_shared<StackPanel>());
  auto fits = Placed(std::make_shared<TextBlock>(Blocks(4)));
  fits->SetForeground(std::make_shared<SolidColorBrush>(White));
  // The first block of text has 4 characters and is checked below to be wider than 20, so 40 of
  // them need more than 200 and cannot fit in 60.
  auto clipped = Placed(std::make_shared<TextBlock>(Blocks(40)), 60);
  clipped->SetForeground(std::make_shared<SolidColorBrush>(White));
  panel->Children().Append(fits);
  panel->Children().Append(clipped);
  auto pixels = Draw(panel, {400, 80});

  // These sizes exist only after Draw, because the layout happens there.
  double width = fits->ActualWidth(), height = fits->ActualHeight();
  ASSERT_GT(width, 20);
  ASSERT_GE(height, measurer->LineHeight(fits->FontSize()));
  double middle = height / 2;
  // The probes stay 2 pixels away from the measured ends, so a partly covered pixel at the
  // boundary does not decide the result.
  EXPECT_EQ(pixels.At(2, int(middle)), 0xffffff) << "ink from the start of the measured box";
  EXPECT_EQ(pixels.At(int(width) - 2, int(middle)), 0xffffff) << "to its end";
  EXPECT_EQ(pixels.At(int(width) + 2, int(middle)), Rgb(renderer.Theme().WindowBackground))
      << "and no further";

  // The panel stacks the second text under the first, so its middle row is the first one's height
  // plus half its own. The probes at 58 and 62 lie on either side of the box's edge at 60.
  double second = height + clipped->ActualHeight() / 2;
  EXPECT_EQ(pixels.At(58, int(second)), 0xffffff) << "the long run fills its box";
  EXPECT_EQ(pixels.At(62, int(second)), Rgb(renderer.Theme().WindowBackground)) << "and is cut at its edge";
}

TEST_F(CairoDrawingContextTests, TextInOtherScriptsIsMeasuredAndDrawn) {
  // DejaVu Sans has Cyrillic letters but no Japanese ones, so the second text also depends on
  // Pango falling back to another font.
  for (const char* text : {"Прага", "東京"}) {
    SCOPED_TRACE(text);
    auto block = Placed(std::make_shared<TextBlock>(text));
    block->SetForeground(std::make_shared<SolidColorBrush>(White));
    auto pixels = Draw(block, {200, 40});
    EXPECT_GT(block->ActualWidth(), 16);
    // Background and text colour alone make two colours. A third comes from the blended pixels at
    // the edges of glyphs.
    EXPECT_GT(pixels.DistinctColours(0, 0, int(block->ActualWidth()), int(block->ActualHeight())), 2u)
        << "glyphs, not an empty box";
  }
}

TEST_F(CairoDrawingContextTests, AFocusedButtonHasAnOutlineAndAnUnfocusedOneNone) {
  // Draws a new button in the given focus state and counts the pixels of the theme's focus colour
  // in its top two rows. Two rows of 120 pixels make 240 the highest possible count.
  auto outline = [&](FocusState state) {
    auto button = Placed(std::make_shared<Button>(), 120, 40);
    button->SetContent("OK");
    auto pixels = Draw(button, {200, 60}, 1, [state](UIElement& e) {
      // Focus is requested only for the focused states, so the unfocused case shows the button as
      // layout left it.
      if (state != FocusState::Unfocused) e.Focus(state);
    });
    int marked = 0;
    for (int y : {0, 1})
      for (int x = 0; x < 120; ++x)
        if (pixels.At(x, y) == Rgb(renderer.Theme().Focus)) ++marked;
    return marked;
  };
  EXPECT_EQ(outline(FocusState::Keyboard), 240) << "a solid ring two pixels wide along the top edge";
  EXPECT_EQ(outline(FocusState::Unfocused), 0);
  // The window's look: Enter presses the focused control, however it got the focus (a click, a
  // dialog, the page after a file chooser closed), so the outline always shows it.
  renderer = tarvolin::platform::ui::render::Renderer(tarvolin::platform::window::WindowHost::WindowTheme());
  // The helper reads the fixture's renderer at each call, so these runs use the window theme set
  // above, both for drawing and for the colour counted. More than 20 marked pixels shows that an
  // outline is there without fixing its exact shape.
  for (auto state : {FocusState::Pointer, FocusState::Programmatic}) {
    SCOPED_TRACE(static_cast<int>(state));
    EXPECT_GT(outline(state), 20);
  }
}

TEST_F(CairoDrawingContextTests, AProgressBarFillsItsShareOfTheTrack) {
  auto bar = Placed(std::make_shared<ProgressBar>(), 200, 10);
  // A value of 25 fills a quarter of the bar, up to x = 50. The probes at 48 and 52 sit on either
  // side of that point, and 220 is beyond the bar's end at 200.
  bar->SetValue(25);
  auto pixels = Draw(bar, {240, 20});
  const auto& theme = renderer.Theme();
  EXPECT_EQ(pixels.At(10, 5), Rgb(theme.Accent));
  EXPECT_EQ(pixels.At(48, 5), Rgb(theme.Accent)) << "a quarter of 200 pixels";
  EXPECT_EQ(pixels.At(52, 5), Rgb(theme.Track));
  EXPECT_EQ(pixels.At(190, 5), Rgb(theme.Track));
  EXPECT_EQ(pixels.At(220, 5), Rgb(theme.WindowBackground));
}

TEST_F(CairoDrawingContextTests, ShapesFillAndStrokeTheirOutlines) {
  struct Probe {
    int x, y;
    bool inked;  // the shape's colour there, else the window's background
    const char* where;
  };
  // One row of the table: a shape to make, whether it gets a stroke or a fill, and the places to
  // probe. Every shape is laid out in a box of 100 by 50, which the probe positions refer to.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Shape>()> make;
    bool stroked;
    std::vector<Probe> probes;
  };
  // For the ellipse, (97, 25) is 47 from the centre with a half width of 50, so it is inside. The
  // point (2, 2) is in the box but outside the curve.
  std::vector<Case> cases = {
      {"a filled ellipse is round",
       [] { return std::static_pointer_cast<Shape>(std::make_shared<Ellipse>()); },
       false,
       {{50, 25, true, "its centre"}, {2, 2, false, "the box's corner"}, {97, 25, true, "the right end"}}},
      {"a filled triangle from path markup",
       [] {
         auto path = std::make_shared<Path>();
         // The long side runs from (100, 0) to (0, 50), so a point is inside when x/100 + y/50 is
         // below 1. (10, 10) gives 0.3 and is inside; (90, 45) gives 1.8 and is outside.
         path->SetData(std::make_shared<Geometry>("M0,0 L100,0 L0,50 Z"));
         return std::static_pointer_cast<Shape>(path);
       },
       false,
       {{10, 10, true, "inside, near the right angle"}, {90, 45, false, "beyond the long side"}}},
      {"a stroked rectangle is only its edge",
       [] { return std::static_pointer_cast<Shape>(std::make_shared<Rectangle>()); },
       true,
       {{1, 25, true, "the left edge"}, {50, 48, true, "the bottom edge"}, {50, 25, false, "its middle"}}},
      {"a stroked path is only its line",
       [] {
         auto path = std::make_shared<Path>();
         // With a stroke thickness of 4 the line covers about y = 23 to 27, so a probe at 25 hits
         // it and one at 10 does not.
         path->SetData(std::make_shared<Geometry>("M0,25 L100,25"));
         return std::static_pointer_cast<Shape>(path);
       },
       true,
       {{50, 25, true, "on the line"}, {50, 10, false, "above it"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = Placed(c.make(), 100, 50);
    // Only one of stroke and fill is set, so the middle of a stroked shape must show the window's
    // background.
    if (c.stroked) {
      shape->SetStroke(std::make_shared<SolidColorBrush>(Red));
      shape->SetStrokeThickness(4);
    } else {
      shape->SetFill(std::make_shared<SolidColorBrush>(Red));
    }
    auto pixels = Draw(shape, {140, 70});
    for (const auto& probe : c.probes)
      EXPECT_EQ(pixels.At(probe.x, probe.y), probe.inked ? Rgb(Red) : Rgb(renderer.Theme().WindowBackground))
          << probe.where;
  }
}

namespace {

// Writes a readable picture of one colour. Tests vary the width as well as the colour, so that a
// replaced file can be told from the old one by its size too.
void WritePng(const std::string& path, Color colour, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, colour.R / 255.0, colour.G / 255.0, colour.B / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

}  // namespace

// One cache sees the same path missing, unreadable, valid, unchanged and replaced, in that order.
// Neither a failure nor an old picture may stick once the file has changed.
TEST(ImageCacheTests, APictureThatFailedIsReadAgainOnceItsFileIsWrittenAnew) {
  tarvolin::platform::window::ImageCache cache;
  auto folder = tarvolin::testing::MakeScratchFolder("pictures");
  auto path = (folder / "banner.png").string();
  EXPECT_EQ(cache.Get(path), nullptr) << "no file yet";
  tarvolin::testing::WriteFile(path, "<html>not a picture</html>");
  EXPECT_EQ(cache.Get(path), nullptr) << "a file that does not read";
  WritePng(path, Red, 30, 10);
  // The test does not destroy the returned surface; it only looks at it.
  auto* picture = cache.Get(path);
  ASSERT_NE(picture, nullptr) << "downloaded again, it is read again";
  EXPECT_EQ(Pixels::OfImage(picture).At(15, 5), Rgb(Red));
  // Comparing pointers shows that the same surface came back, which equal pixels alone would not
  // prove.
  EXPECT_EQ(cache.Get(path), picture) << "an unchanged file is not read again";
  std::filesystem::remove(path);
  WritePng(path, Blue, 40, 10);
  picture = cache.Get(path);
  ASSERT_NE(picture, nullptr);
  // The first picture was 30 pixels wide, so a probe at x = 35 checks the new size together with
  // the new colour.
  EXPECT_EQ(Pixels::OfImage(picture).At(35, 5), Rgb(Blue));
}

TEST(ImageCacheTests, AnAnimatedGifAsksForItsNextFrame) {
  auto folder = tarvolin::testing::MakeScratchFolder("gif");
  auto gif = folder / "moving.gif";
  // GIF delays are in hundredths of a second, so 20 means 200 ms for each frame. A failing command
  // skips the test.
  std::string command = "convert -delay 20 -size 20x10 xc:red -size 20x10 xc:blue -loop 0 '" + gif.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  tarvolin::platform::window::ImageCache cache;
  std::vector<int> due;
  // The callback is set before the first Get, because that call is what reports when the next
  // frame is due.
  cache.SetFrameDue([&](int milliseconds) { due.push_back(milliseconds); });
  auto* picture = cache.Get(gif.string());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Pixels::OfImage(picture).At(10, 5), 0xff0000u);
  // Reading the picture once must ask for exactly one frame.
  ASSERT_EQ(due.size(), 1u);
  EXPECT_GT(due[0], 0) << "the second frame comes";
  EXPECT_LE(due[0], 200) << "within the first frame's 200 ms";
}
