// How fast the archive tree is built from an engine entry list, and how that compares with the least
// work any builder must do: splitting every path into its segments.
//
// Goals checked at the end of a run (both measured in that same run):
//   - linear growth: building 1,000,000 entries takes at most 12x the time of 100,000;
//   - building 1,000,000 entries takes at most 3x the time of only splitting their paths.
// Run a Release build: build-bench/bench/tree/tarvolin_tree_bench
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/engine/FileExplorerProvider.h"

using tarvolin::workflow::ArchiveEntryCustom;
using tarvolin::workflow::FileExplorerProvider;

namespace {

constexpr int kMaxFolderDepth = 7;  // files sit 1 to 8 segments deep

// A listing in the order archives keep: each folder's entry, then its files, then its sub-folders.
// The root holds a few files and as many top-level folders as the count needs; every top-level folder
// carries a subtree of the same random shape (about 5,000 entries, files 1 to 8 segments deep), so
// listings of different sizes differ in breadth only and their costs per entry compare fairly.
// Names have realistic, mixed lengths (some fit in a short-string buffer, most do not).
class ListingGenerator {
 public:
  explicit ListingGenerator(std::size_t count) : count_(count), random_(20261212) {}

  std::vector<ArchiveEntryCustom> Generate() {
    entries_.reserve(count_);
    Files("", 5);
    while (entries_.size() < count_) SubFolder("", 0);
    return std::move(entries_);
  }

 private:
  std::string Name(const char* stem, const char* extension) {
    std::uniform_int_distribution<int> length(2, 18);
    std::string name(stem);
    int extra = length(random_);
    for (int i = 0; i < extra; ++i) name += static_cast<char>('a' + random_() % 26);
    name += std::to_string(serial_++);
    name += extension;
    return name;
  }

  void Files(const std::string& path, int count) {
    for (int i = 0; i < count && entries_.size() < count_; ++i) {
      std::string name = Name("f_", ".dat");
      entries_.push_back({false, name, path + name, 1024u + random_() % 100000u});
    }
  }

  // A folder `depth` levels below the root (the new folder is at depth + 1).
  void SubFolder(const std::string& parentPath, int depth) {
    if (entries_.size() >= count_) return;
    std::string name = Name("d_", "");
    std::string path = parentPath + name + "/";
    entries_.push_back({true, name, path, 0});
    Files(path, std::uniform_int_distribution<int>(2, 40)(random_));
    if (depth + 1 == kMaxFolderDepth) return;
    int folders = std::uniform_int_distribution<int>(1, 3)(random_);
    for (int i = 0; i < folders; ++i) SubFolder(path, depth + 1);
  }

  std::size_t count_;
  std::mt19937 random_;
  std::uint64_t serial_ = 0;
  std::vector<ArchiveEntryCustom> entries_;
};

const std::vector<ArchiveEntryCustom>& Listing(std::size_t count) {
  static std::map<std::size_t, std::vector<ArchiveEntryCustom>> listings;
  auto& listing = listings[count];
  if (listing.empty()) listing = ListingGenerator(count).Generate();
  return listing;
}

// Builds the tree and frees it outside the timed part. `coldMemory` also hands the freed memory back
// to the system, so that every build starts on fresh pages as the first open of a big archive does;
// without it the builds reuse the previous tree's memory, the steady state of an application that
// opens one archive after another.
void BuildTree(benchmark::State& state, bool coldMemory) {
  const auto& entries = Listing(static_cast<std::size_t>(state.range(0)));
  FileExplorerProvider provider;
  for (auto _ : state) {
    auto root = provider.ParseArchive(entries, "bench.zip");
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    if (coldMemory) malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_BuildTree(benchmark::State& state) { BuildTree(state, false); }
void BM_BuildTreeColdMemory(benchmark::State& state) { BuildTree(state, true); }

// The least any builder does: split every path.
void BM_SplitPathsOnly(benchmark::State& state) {
  const auto& entries = Listing(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string_view> segments;
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& entry : entries) {
      FileExplorerProvider::SplitPath(entry.Path, segments);
      total += segments.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// For comparison: split every path and make its File object on fresh pages, with no tree at all. What
// the tree adds is the difference to BM_BuildTreeColdMemory.
void BM_SplitAndMakeFilesOnlyColdMemory(benchmark::State& state) {
  const auto& entries = Listing(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string_view> segments;
  for (auto _ : state) {
    std::vector<std::shared_ptr<tarvolin::workflow::File>> files;
    for (const auto& entry : entries) {
      FileExplorerProvider::SplitPath(entry.Path, segments);
      files.push_back(std::make_shared<tarvolin::workflow::File>(std::string(segments.back()), entry.Path, entry.Size));
    }
    benchmark::DoNotOptimize(files.data());
    state.PauseTiming();
    files = {};
    malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Medians of several repetitions, so one disturbed repetition (a busy machine) does not decide a goal.
#define TREE_BENCHMARK(name) \
  BENCHMARK(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
TREE_BENCHMARK(BM_BuildTree);
TREE_BENCHMARK(BM_BuildTreeColdMemory);
TREE_BENCHMARK(BM_SplitPathsOnly);
TREE_BENCHMARK(BM_SplitAndMakeFilesOnlyColdMemory);

// Prints as usual and keeps each benchmark's median real time per iteration for the goal check.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        times[run.run_name.str()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

void PrintDepths() {
  std::map<std::size_t, std::size_t> depths;
  std::vector<std::string_view> segments;
  for (const auto& entry : Listing(1000000)) {
    FileExplorerProvider::SplitPath(entry.Path, segments);
    ++depths[segments.size()];
  }
  std::printf("entries by path depth (1,000,000 listing):");
  for (auto [depth, count] : depths) std::printf(" %zu:%zu", depth, count);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintDepths();
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.times;
  auto median = [&t](const std::string& name, long entries) {
    auto found = t.find(name + "/" + std::to_string(entries) + "/repeats:5");
    return found == t.end() ? 0.0 : found->second;
  };
  double split = median("BM_SplitPathsOnly", 1000000);
  double warm100k = median("BM_BuildTree", 100000), warm1m = median("BM_BuildTree", 1000000);
  double cold100k = median("BM_BuildTreeColdMemory", 100000), cold1m = median("BM_BuildTreeColdMemory", 1000000);
  double floor1m = median("BM_SplitAndMakeFilesOnlyColdMemory", 1000000);
  if (split == 0 || warm100k == 0 || warm1m == 0) {
    std::printf("goal check skipped: not every benchmark ran\n");
    return 0;
  }
  double growth = warm1m / warm100k;
  double overSplit = warm1m / split;
  bool ok = growth <= 12.0 && overSplit <= 3.0;
  std::printf("steady state (goals): growth 100,000 -> 1,000,000 entries %.2fx (<= 12x), build / split-only %.2fx (<= 3x)\n",
              growth, overSplit);
  if (cold100k > 0 && cold1m > 0 && floor1m > 0)
    std::printf("fresh pages (for information): growth %.2fx, build / split-only %.2fx, split+File objects alone / split-only %.2fx\n",
                cold1m / cold100k, cold1m / split, floor1m / split);
  std::printf("%s\n", ok ? "goals met" : "GOALS MISSED");
  return ok ? 0 : 2;
}
