// Drawing a window on a 200 x 60 cell terminal: a list of 1,000 items under a progress bar. The full
// redraw lays out, draws every visible element and compares all cells with the last frame; the
// incremental one follows a single progress change. The counters report how many cells changed (what
// the terminal back end hands to ncurses) and their share of the screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/CellGrid.h"
#include "platform/ui/render/Renderer.h"

namespace {
using namespace tarvolin::platform;
using namespace tarvolin::platform::ui;

constexpr int kColumns = 200;
constexpr int kRows = 60;

struct Scene {
  Scene() {
    async::Clock::SetDefault(clock);
    dispatcher = async::Dispatcher::Create(clock);
    window = std::make_shared<Window>(Size{kColumns * render::CellGrid::kCellWidth, kRows * render::CellGrid::kCellHeight});
    Window::SetCurrent(window);
    auto root = std::make_shared<StackPanel>();
    progress->SetHeight(16);
    progress->SetMaximum(1000);
    root->Children().Append(progress);
    list->SetHeight((kRows - 1) * render::CellGrid::kCellHeight);
    for (int i = 0; i < 1000; ++i) list->Items().Append(std::any("archive-" + std::to_string(i) + ".zip"));
    root->Children().Append(list);
    window->SetContent(root);
    dispatcher->RunPending();
    window->UpdateLayout();
  }
  ~Scene() { Window::SetCurrent(nullptr); }

  /// Lays out, draws and counts the cells that differ from the previous frame.
  std::size_t Frame() {
    window->UpdateLayout();
    next.Clear();
    render::CellGridDrawingContext context(next);
    renderer.Render(*window, context);
    std::size_t changed = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (!(next.At(c, r) == shown.At(c, r))) ++changed;
    std::swap(next, shown);
    return changed;
  }

  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  std::shared_ptr<async::Dispatcher> dispatcher;
  std::shared_ptr<Window> window;
  std::shared_ptr<ProgressBar> progress = std::make_shared<ProgressBar>();
  std::shared_ptr<ListViewBase> list = std::make_shared<ListViewBase>();
  render::Renderer renderer;
  render::CellGrid shown{kColumns, kRows};
  render::CellGrid next{kColumns, kRows};
};

void FullRedraw(benchmark::State& state) {
  Scene scene;
  std::size_t changed = 0;
  for (auto _ : state) {
    scene.shown.Clear();
    scene.window->InvalidateLayout();
    changed = scene.Frame();
  }
  state.counters["cells_changed"] = static_cast<double>(changed);
  state.counters["share_%"] = 100.0 * static_cast<double>(changed) / (kColumns * kRows);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);

void RedrawAfterOneProgressChange(benchmark::State& state) {
  Scene scene;
  scene.Frame();
  double value = 0;
  std::size_t changed = 0;
  for (auto _ : state) {
    value = value >= 1000 ? 0 : value + 5;  // five thousandths of 200 columns: one more cell
    scene.progress->SetValue(value);
    changed = scene.Frame();
  }
  state.counters["cells_changed"] = static_cast<double>(changed);
  state.counters["share_%"] = 100.0 * static_cast<double>(changed) / (kColumns * kRows);
}
BENCHMARK(RedrawAfterOneProgressChange)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
