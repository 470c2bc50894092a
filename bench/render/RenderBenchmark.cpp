// Drawing a window on a 200 x 60 cell terminal: a list of 1,000 items under a progress bar, frame by
// frame as the terminal back end draws it (CellFrame). The full redraw lays out and draws every cell;
// the incremental one follows a single progress change and draws only the cells it touched. The
// counters report the cells drawn, the cells that differ from the previous frame (what the terminal
// back end hands to ncurses) and the changed cells' share of the screen.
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
#include "platform/ui/render/CellFrame.h"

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
    frame.Resize(kColumns, kRows);
  }
  ~Scene() { Window::SetCurrent(nullptr); }

  /// Draws what changed and counts the cells drawn and the cells that differ from the previous frame.
  std::size_t Frame(std::size_t& drawn) {
    auto cells = frame.Draw(*window);
    drawn = static_cast<std::size_t>(cells.Count());
    std::size_t changed = 0;
    const auto& grid = frame.Grid();
    for (int r = cells.Top; r < cells.Bottom; ++r)
      for (int c = cells.Left; c < cells.Right; ++c)
        if (!(grid.At(c, r) == shown.At(c, r))) {
          shown.At(c, r) = grid.At(c, r);
          ++changed;
        }
    return changed;
  }

  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  std::shared_ptr<async::Dispatcher> dispatcher;
  std::shared_ptr<Window> window;
  std::shared_ptr<ProgressBar> progress = std::make_shared<ProgressBar>();
  std::shared_ptr<ListViewBase> list = std::make_shared<ListViewBase>();
  render::CellFrame frame;
  render::CellGrid shown{kColumns, kRows};
};

void Report(benchmark::State& state, std::size_t changed, std::size_t drawn) {
  state.counters["cells_drawn"] = static_cast<double>(drawn);
  state.counters["cells_changed"] = static_cast<double>(changed);
  state.counters["share_%"] = 100.0 * static_cast<double>(changed) / (kColumns * kRows);
}

void FullRedraw(benchmark::State& state) {
  Scene scene;
  std::size_t changed = 0, drawn = 0;
  for (auto _ : state) {
    scene.shown.Clear();
    scene.window->InvalidateLayout();
    scene.frame.InvalidateAll();
    changed = scene.Frame(drawn);
  }
  Report(state, changed, drawn);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMicrosecond);

void RedrawAfterOneProgressChange(benchmark::State& state) {
  Scene scene;
  std::size_t changed = 0, drawn = 0;
  scene.Frame(drawn);
  double value = 0;
  for (auto _ : state) {
    value = value >= 1000 ? 0 : value + 5;  // five thousandths of 200 columns: one more cell
    scene.progress->SetValue(value);
    changed = scene.Frame(drawn);
  }
  Report(state, changed, drawn);
}
BENCHMARK(RedrawAfterOneProgressChange)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
