// How the element tree scales: a 1280 x 720 window whose content is a list view of N strings, and the
// paths of the tree whose cost grows with the number of elements. Sizes 1,000, 10,000 and 100,000.
//
// Goals checked at the end of a run:
//   - 100,000 items: ItemsSource set and first layout under 50 ms, under 20 MB above the empty window;
//   - appending one item under 1 ms, with no container built for items out of view;
//   - a pass after one text change measures only that text and its ancestors;
//   - resizing every child of a panel, spreading a data context to every child and removing every
//     child grow linearly: 100 times the children cost at most 200 times the time.
// Run a Release build: build-bench/bench/ui/tarvolin_ui_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"

using namespace tarvolin::platform::ui;

namespace {

// Filled by Record while the benchmarks run and read by main afterwards. It holds what the
// reporter's times can't give: heap megabytes, rows built and elements measured. A key looks like
// "heap MB/100000".
std::map<std::string, double> figures;  // name/size -> value, printed and checked at the end

std::shared_ptr<ObservableCollection<std::string>> Strings(std::size_t count) {
  std::vector<std::string> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back("archive entry number " + std::to_string(i));
  return std::make_shared<ObservableCollection<std::string>>(std::move(items));
}

std::size_t HeapInUse() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

/// A row template that counts the rows it builds.
std::shared_ptr<DataTemplate> Rows(std::size_t& built) {
  return std::make_shared<DataTemplate>([&built] {
    ++built;
    auto text = std::make_shared<TextBlock>();
    text->SetText("row");
    return text;
  });
}

// A later call with the same name and size overwrites the earlier value, so after three
// repetitions the figure is the last one's. The times are medians instead. Changing the key format
// here means changing the `figure` lookup in main as well.
void Record(const std::string& name, benchmark::State& state, double value) {
  figures[name + "/" + std::to_string(state.range(0))] = value;
}

void BM_ListViewSourceAndFirstLayout(benchmark::State& state) {
  auto count = static_cast<std::size_t>(state.range(0));
  auto source = Strings(count);
  auto window = std::make_shared<Window>(Size{1280, 720});
  std::size_t built = 0;
  auto rows = Rows(built);
  // The baseline is taken once the strings, the window and the template exist, so the megabytes
  // cover what the list view and its layout add and leave out the source data itself.
  std::size_t emptyHeap = HeapInUse(), heapAfter = 0;
  for (auto _ : state) {
    auto list = std::make_shared<ListView>();
    list->SetItemTemplate(rows);
    window->SetContent(list);
    list->SetItemsSource(source);
    window->UpdateLayout();
    state.PauseTiming();
    // Sampled while the list is still the window's content; after the next two lines there would
    // be nothing left to measure. The largest sample of all iterations is kept.
    heapAfter = std::max(heapAfter, mallinfo2().uordblks);
    // The content is cleared and the local pointer dropped with the clock stopped, so tearing the
    // old list down is not timed and the next iteration starts from an empty window again.
    window->SetContent(nullptr);
    list.reset();
    state.ResumeTiming();
  }
  // Both counts are unsigned, so a plain subtraction would wrap to a huge number if the heap had
  // shrunk below the baseline; that case reports 0.
  double megabytes =
      heapAfter > emptyHeap ? static_cast<double>(heapAfter - emptyHeap) / (1024.0 * 1024.0) : 0;
  state.counters["MB_above_empty"] = megabytes;
  Record("heap MB", state, megabytes);
}

void BM_ListViewAppendOne(benchmark::State& state) {
  auto count = static_cast<std::size_t>(state.range(0));
  auto source = Strings(count);
  auto window = std::make_shared<Window>(Size{1280, 720});
  std::size_t built = 0;
  auto list = std::make_shared<ListView>();
  list->SetItemTemplate(Rows(built));
  list->SetItemsSource(source);
  window->SetContent(list);
  window->UpdateLayout();
  // The first layout builds the rows in view. Clearing the counter here leaves only rows built by
  // the appends, and the goal in main is that there are none.
  built = 0;
  for (auto _ : state) {
    // The source is never cut back, so the list grows by one item per iteration and `count` is
    // only its starting size. Laying out inside the loop makes each append pay for its own pass.
    source->Append("one more");
    window->UpdateLayout();
  }
  state.counters["rows_built"] = static_cast<double>(built);
  Record("append rows built", state, static_cast<double>(built));
}

void BM_PassAfterOneTextChange(benchmark::State& state) {
  auto count = static_cast<std::size_t>(state.range(0));
  auto window = std::make_shared<Window>(Size{1280, 720});
  auto root = std::make_shared<Grid>();
  auto stack = std::make_shared<StackPanel>();
  std::vector<std::shared_ptr<TextBlock>> texts;
  for (std::size_t i = 0; i < count; ++i) {
    texts.push_back(std::make_shared<TextBlock>("line " + std::to_string(i)));
    stack->Children().Append(texts.back());
  }
  root->Children().Append(stack);
  window->SetContent(root);
  window->UpdateLayout();
  auto& middle = texts[count / 2];
  int flip = 0;
  for (auto _ : state) {
    // The text alternates so that each pass follows a real change: flip is 1 on the first
    // iteration and gives "changed", 2 gives "changed back again", and so on.
    middle->SetText(++flip % 2 ? "changed" : "changed back again");
    window->UpdateLayout();
  }
  // Covers the last pass alone, not the sum over the iterations. The expected 3 are the text
  // block, the stack panel and the grid.
  state.counters["measured"] = static_cast<double>(window->MeasuresInLastPass());
  Record("text change measured", state, static_cast<double>(window->MeasuresInLastPass()));
}

/// A window whose content is a panel of `count` small boxes.
struct PanelOfBoxes {
  // The window and panel are declared below but have default initializers, so both exist before
  // this body runs. The closing layout means a benchmark starts from a tree already laid out.
  explicit PanelOfBoxes(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      auto box = std::make_shared<Border>();
      box->SetHeight(1);
      panel->Children().Append(box);
    }
    window->SetContent(panel);
    window->UpdateLayout();
  }
  std::shared_ptr<Window> window = std::make_shared<Window>(Size{1280, 720});
  std::shared_ptr<StackPanel> panel = std::make_shared<StackPanel>();
};

// Every box is as wide as the window: each resize changes every box's size.
void BM_ResizeEveryChild(benchmark::State& state) {
  PanelOfBoxes tree(static_cast<std::size_t>(state.range(0)));
  double width = 1280;
  for (auto _ : state) {
    // The window is created 1280 wide, so the first iteration goes to 1000 and no iteration sets
    // the width it already has.
    width = width == 1280 ? 1000 : 1280;
    tree.window->SetSize({width, 720});
    tree.window->UpdateLayout();
  }
  Record("resize", state, 0);
}

void BM_SpreadDataContext(benchmark::State& state) {
  PanelOfBoxes tree(static_cast<std::size_t>(state.range(0)));
  int value = 0;
  for (auto _ : state) tree.panel->SetDataContext(std::any(++value));
  Record("data context", state, 0);
}

void BM_RemoveEveryChild(benchmark::State& state) {
  auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration uses up its panel, so a new one is built, and what remains is freed, with the
    // clock stopped. Only the removals are timed.
    auto tree = std::make_unique<PanelOfBoxes>(count);
    state.ResumeTiming();
    auto& children = tree->panel->Children();
    while (children.Size() > 0) children.Remove(children.GetAt(children.Size() - 1).get());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  Record("remove", state, 0);
}

// Repetitions(3) also adds "/repeats:3" to each run's name, and main looks the medians up under
// that name; change the two together.
#define UI_BENCHMARK(name)            \
  BENCHMARK(name)                     \
      ->Arg(1000)                     \
      ->Arg(10000)                    \
      ->Arg(100000)                   \
      ->Unit(benchmark::kMillisecond) \
      ->Repetitions(3)                \
      ->ReportAggregatesOnly(true)
UI_BENCHMARK(BM_ListViewSourceAndFirstLayout);
UI_BENCHMARK(BM_ListViewAppendOne);
UI_BENCHMARK(BM_PassAfterOneTextChange);
UI_BENCHMARK(BM_ResizeEveryChild);
UI_BENCHMARK(BM_SpreadDataContext);
UI_BENCHMARK(BM_RemoveEveryChild);

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // The base class prints first, so the console output stays as usual. Of the aggregates only the
  // median is kept, in milliseconds per iteration, the unit set by UI_BENCHMARK.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        times[run.run_name.str()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Builds the library's run name, for example "BM_ResizeEveryChild/1000/repeats:3". A run that
  // did not take place gives -1, which no real time can be.
  auto ms = [&](const std::string& name, long size) {
    auto found = reporter.times.find(name + "/" + std::to_string(size) + "/repeats:3");
    return found == reporter.times.end() ? -1.0 : found->second;
  };
  auto figure = [](const std::string& name, long size) {
    auto found = figures.find(name + "/" + std::to_string(size));
    return found == figures.end() ? -1.0 : found->second;
  };
  std::printf("\n%-34s %12s %12s %12s\n", "median ms (size)", "1,000", "10,000", "100,000");
  const char* names[] = {"BM_ListViewSourceAndFirstLayout",
                         "BM_ListViewAppendOne",
                         "BM_PassAfterOneTextChange",
                         "BM_ResizeEveryChild",
                         "BM_SpreadDataContext",
                         "BM_RemoveEveryChild"};
  for (auto name : names)
    std::printf("%-34s %12.3f %12.3f %12.3f\n", name + 3, ms(name, 1000), ms(name, 10000), ms(name, 100000));
  std::printf("%-34s %12.2f %12.2f %12.2f\n", "heap MB above the empty window", figure("heap MB", 1000),
              figure("heap MB", 10000), figure("heap MB", 100000));
  std::printf("%-34s %12.0f %12.0f %12.0f\n", "rows built by the appends", figure("append rows built", 1000),
              figure("append rows built", 10000), figure("append rows built", 100000));
  std::printf("%-34s %12.0f %12.0f %12.0f\n", "elements measured, text change",
              figure("text change measured", 1000), figure("text change measured", 10000),
              figure("text change measured", 100000));

  // A run filtered so that the first or last benchmark has no median at 100,000 ends here with
  // status 0; the tables above show -1 in the gaps.
  if (ms(names[0], 100000) < 0 || ms(names[5], 100000) < 0) {
    std::printf("goal check skipped: not every benchmark ran\n");
    return 0;
  }
  bool ok = true;
  // Prints a line for each goal and carries on after a failure, so one run shows every missed
  // goal; a single miss is enough for exit status 1.
  auto check = [&ok](bool good, const char* what) {
    std::printf("%s %s\n", good ? "ok  " : "FAIL", what);
    ok = ok && good;
  };
  check(ms(names[0], 100000) < 50, "100,000 items: source set and first layout under 50 ms");
  check(figure("heap MB", 100000) < 20, "100,000 items: under 20 MB above the empty window");
  check(ms(names[1], 100000) < 1, "100,000 items: an append under 1 ms");
  check(figure("append rows built", 100000) == 0, "appends out of view build no row");
  check(figure("text change measured", 100000) == 3,
        "a text change measures the text, its panel and the root");
  // Exactly linear growth would be 100 times, and the limit allows double that: 0.2 ms for 1,000
  // children permits up to 40 ms for 100,000. Quadratic growth would be about 10,000 times.
  for (auto name : {names[3], names[4], names[5]}) {
    std::string what = std::string(name + 3) + " grows linearly (1,000 to 100,000 at most 200x)";
    check(ms(name, 100000) <= 200 * ms(name, 1000), what.c_str());
  }
  return ok ? 0 : 1;
}
