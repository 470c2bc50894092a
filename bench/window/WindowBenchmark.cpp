// How fast the desktop window draws. A 1280 x 800 window shows a list of 1,000 items and a progress
// bar under it:
//   FullRedraw: the renderer draws the whole window through cairo and Pango into an image (goal:
//     under 8 ms);
//   ProgressFrame: one frame of the window after one progress change, as GTK's frame clock runs it
//     (layout, finding what changed, repainting it, showing the picture); its counter RepaintedShare
//     is the part of the window repainted, which must be the progress bar's area only (BarShare);
//   ProgressLayout: the object model's layout pass that the progress change asks for, a part of the
//     frame that no back end can spare.
// Needs a display (run it under xvfb-run when there is none) and a Release build:
//   xvfb-run -a build-bench/bench/window/tarvolin_window_bench
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/async/Dispatcher.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/Renderer.h"
#include "platform/window/CairoDrawingContext.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/PangoTextMeasurer.h"
#include "platform/window/WindowHost.h"

using namespace tarvolin::platform;

namespace {

constexpr int Width = 1280;
constexpr int Height = 800;

struct Scene {
  std::shared_ptr<async::Dispatcher> dispatcher = async::Dispatcher::Create();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Size{Width, Height});
  std::shared_ptr<ui::ProgressBar> bar = std::make_shared<ui::ProgressBar>();

  Scene() {
    ui::Window::SetCurrent(window);
    auto grid = std::make_shared<ui::Grid>();
    grid->RowDefinitions().push_back({ui::GridLength::Star()});
    grid->RowDefinitions().push_back({ui::GridLength::Auto()});
    auto list = std::make_shared<ui::ListView>();
    for (int i = 0; i < 1000; ++i)
      list->Items().Append(std::string("archive-") + std::to_string(i) +
                           ".zip    12.4 MB    2026-12-13 04:30");
    list->SetSelectedIndex(3);
    bar->SetHeight(12);
    ui::Grid::SetRow(*bar, 1);
    grid->Children().Append(list);
    grid->Children().Append(bar);
    window->SetContent(grid);
  }
  ~Scene() { ui::Window::SetCurrent(nullptr); }
  void Settle() {
    dispatcher->RunPending();
    window->UpdateLayout();
  }
};

void FullRedraw(benchmark::State& state) {
  Scene scene;
  auto measurer = std::make_shared<window::PangoTextMeasurer>();
  scene.window->SetTextMeasurer(measurer);
  scene.Settle();
  ui::render::Renderer renderer;
  window::ImageCache images;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    {
      window::CairoDrawingContext context(cr, *measurer, &images);
      renderer.Render(*scene.window, context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
  scene.window->SetTextMeasurer(nullptr);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

void ProgressFrame(benchmark::State& state) {
  if (!gtk_init_check()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  // One registration per process: the benchmark library calls this function more than once.
  static window::DesktopApplication application("io.tarvolin.Tarvolin.Benchmark");
  application.Register();
  Scene scene;
  window::WindowHost host(application, scene.window, "Tarvolin");
  host.Input().Resize({Width, Height});
  scene.Settle();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  auto frame = [&] {
    cairo_t* cr = cairo_create(surface);
    host.DrawFrame(cr, Width, Height, 1);
    cairo_destroy(cr);
  };
  frame();
  double value = 0, repainted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    value = value >= 100 ? 0 : value + 0.5;
    scene.bar->SetValue(value);
    state.ResumeTiming();
    scene.dispatcher->RunPending();
    frame();
    auto area = host.LastRepaintedArea();
    repainted = area.IsEmpty() ? 0 : area.Width * area.Height;
  }
  state.counters["RepaintedShare"] = repainted / (double(Width) * Height);
  state.counters["BarShare"] =
      scene.bar->ActualWidth() * scene.bar->ActualHeight() / (double(Width) * Height);
  cairo_surface_destroy(surface);
}
BENCHMARK(ProgressFrame)->Unit(benchmark::kMicrosecond);

// The object model's share of that frame: the layout pass a progress change asks for.
void ProgressLayout(benchmark::State& state) {
  Scene scene;
  auto measurer = std::make_shared<window::PangoTextMeasurer>();
  scene.window->SetTextMeasurer(measurer);
  scene.Settle();
  double value = 0;
  for (auto _ : state) {
    value = value >= 100 ? 0 : value + 0.5;
    scene.bar->SetValue(value);
    scene.Settle();
  }
  scene.window->SetTextMeasurer(nullptr);
}
BENCHMARK(ProgressLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
