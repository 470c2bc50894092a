// What selecting and removing all of a long list costs on the UI thread: a 1280 x 720 window whose
// content is a list view of N rows in the multiple selection mode, its selection kept in step with a
// bound list by the selection listener, as the packing and unpacking pages have it. Sizes 1,000,
// 10,000 and 100,000; each step is timed as the pages run it (median of 5):
//   - select all: the bound list emptied and filled with every row (Ctrl+A, the page's command);
//   - clear: the bound list emptied (Ctrl+A again);
//   - list select all: the list view's own SelectAll;
//   - remove all: every selected row taken from the rows, then the bound list emptied (Del).
// Goal checked at the end: at 100,000 rows, select all and remove all each under 100 ms, and no step
// growing faster than the rows: 100 times the rows cost at most 500 times the time (a step that
// compared every row with every other would cost 10,000 times; the rest of the margin is the memory
// caches, which hold 1,000 rows' sets and not 100,000's).
// Run a Release build: build-bench/bench/ui/tarvolin_selection_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/async/Dispatcher.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"
#include "ui/controls/SelectionListener.h"

using namespace tarvolin::platform::ui;
using tarvolin::ui::SelectionListener;
using Clock = std::chrono::steady_clock;

namespace {

struct Row {
  std::string name;
};
using Rows = ObservableCollection<std::shared_ptr<Row>>;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Milliseconds(const std::function<void()>& step) {
  auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  auto dispatcher = tarvolin::platform::async::Dispatcher::Create();
  auto window = std::make_shared<Window>(Size{1280, 720});
  Window::SetCurrent(window);
  std::map<std::string, std::map<std::size_t, double>> figures;  // step -> rows -> ms
  const std::vector<std::size_t> sizes = {1000, 10000, 100000};
  for (std::size_t count : sizes) {
    std::vector<std::shared_ptr<Row>> rows;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(std::make_shared<Row>(Row{"entry " + std::to_string(i)}));
    std::map<std::string, std::vector<double>> runs;
    for (int repeat = 0; repeat < 5; ++repeat) {
      auto source = std::make_shared<Rows>(rows);
      auto bound = std::make_shared<Rows>();
      auto list = std::make_shared<ListView>();
      list->SetItemTemplate(std::make_shared<DataTemplate>([] { return std::make_shared<TextBlock>("an entry"); }));
      list->SetSelectionMode(ListViewSelectionMode::Multiple);
      list->SetItemsSource(source);
      window->SetContent(list);
      list->UpdateLayout();
      SelectionListener::SetItems(list.get(), bound);
      SelectionListener::SetIsTrack(list.get(), true);

      runs["select all"].push_back(Milliseconds([&] {
        bound->Clear();
        bound->AppendRange(source->Items());
        list->UpdateLayout();
      }));
      runs["clear"].push_back(Milliseconds([&] {
        bound->Clear();
        list->UpdateLayout();
      }));
      runs["list select all"].push_back(Milliseconds([&] {
        list->SelectAll();
        list->UpdateLayout();
      }));
      runs["remove all"].push_back(Milliseconds([&] {
        std::unordered_set<const Row*> gone;
        for (const auto& row : bound->Items()) gone.insert(row.get());
        source->RemoveWhere([&gone](const std::shared_ptr<Row>& row) { return gone.count(row.get()) != 0; });
        bound->Clear();
        list->UpdateLayout();
      }));
      if (list->SelectedItems().Size() != 0 || source->Size() != 0) {
        std::printf("FAILED: %zu rows: the list did not end empty\n", count);
        return 1;
      }
      window->SetContent(nullptr);
      dispatcher->RunPending();
    }
    for (auto& [step, values] : runs) figures[step][count] = Median(values);
  }

  std::printf("%-16s", "step");
  for (std::size_t count : sizes) std::printf("%12zu rows", count);
  std::printf("\n");
  for (auto& [step, bySize] : figures) {
    std::printf("%-16s", step.c_str());
    for (std::size_t count : sizes) std::printf("%14.2f ms", bySize[count]);
    std::printf("\n");
  }
  bool ok = true;
  for (const char* step : {"select all", "remove all"}) {
    double at = figures[step][100000];
    if (at >= 100) {
      std::printf("FAILED: %s of 100,000 rows took %.1f ms (goal: under 100 ms)\n", step, at);
      ok = false;
    }
  }
  for (auto& [step, bySize] : figures) {
    double small = std::max(bySize[1000], 0.05), large = bySize[100000];
    if (large > 500 * small) {
      std::printf("FAILED: %s grows faster than the rows (%.2f ms -> %.2f ms)\n", step.c_str(), small, large);
      ok = false;
    }
  }
  std::printf(ok ? "all goals met\n" : "some goals missed\n");
  return ok ? 0 : 1;
}
