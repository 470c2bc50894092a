// How fast a page's markup loads: a page of N elements (a third of them bound to a view model, all
// styled implicitly or by key, in nested panels with resources) read from the package folder.
//   cold: the file is read and parsed, then the tree built (the first InitializeComponent of a page);
//   warm: the parsed file is kept, only the tree is built (every later page of that class).
// Goals checked at the end of a run: warm for 300 elements under 5 ms, and loading 3,000 elements at
// most 12x the time of 300 (linear growth), cold and warm.
// Run a Release build: build-bench/bench/markup/tarvolin_markup_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/ui/markup/XamlReader.h"

using tarvolin::platform::ui::markup::XamlReader;

namespace {

std::string PageMarkup(int elements) {
  std::string text = R"(<Page xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
      xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Page.Resources>
    <SolidColorBrush x:Key="Accent" Color="#FF2D7DD2"/>
    <Style TargetType="TextBlock"><Setter Property="FontSize" Value="15"/><Setter Property="Margin" Value="4,2"/></Style>
    <Style x:Key="Caption" TargetType="TextBlock"><Setter Property="FontSize" Value="12"/><Setter Property="Foreground" Value="Gray"/></Style>
    <Style TargetType="Button"><Setter Property="Padding" Value="8,4"/><Setter Property="Background" Value="{StaticResource Accent}"/></Style>
  </Page.Resources>
  <Grid>
    <Grid.RowDefinitions><RowDefinition Height="Auto"/><RowDefinition Height="*"/></Grid.RowDefinitions>
)";
  int made = 2;
  int row = 0;
  while (made < elements) {
    text += "    <StackPanel Grid.Row=\"1\" Orientation=\"Horizontal\" Margin=\"8\" x:Name=\"Row" +
            std::to_string(row++) + "\">\n";
    ++made;
    for (int i = 0; i < 9 && made < elements; ++i, ++made) {
      switch (i % 3) {
        case 0:
          text += "      <TextBlock Text=\"{Binding Title}\" TextWrapping=\"Wrap\"/>\n";
          break;
        case 1:
          text +=
              "      <TextBlock Style=\"{StaticResource Caption}\" Text=\"Size\" Visibility=\"Visible\"/>\n";
          break;
        default:
          text +=
              "      <Button Content=\"Open\" Command=\"{Binding OpenCommand}\" "
              "HorizontalAlignment=\"Right\"/>\n";
          break;
      }
    }
    text += "    </StackPanel>\n";
  }
  text += "  </Grid>\n</Page>\n";
  return text;
}

std::filesystem::path PackageFolder() {
  static std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("tarvolin-markup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    setenv("TARVOLIN_PACKAGE", path.c_str(), 1);
    return path;
  }();
  return folder;
}

std::string PageFor(int elements) {
  auto name = "Page" + std::to_string(elements) + ".xaml";
  auto path = PackageFolder() / name;
  if (!std::filesystem::exists(path)) std::ofstream(path) << PageMarkup(elements);
  return "ms-appx:///" + name;
}

void BM_LoadCold(benchmark::State& state) {
  auto uri = PageFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    XamlReader::ClearCache();
    benchmark::DoNotOptimize(XamlReader::LoadFile(uri));
  }
}

void BM_LoadWarm(benchmark::State& state) {
  auto uri = PageFor(static_cast<int>(state.range(0)));
  XamlReader::LoadFile(uri);
  for (auto _ : state) benchmark::DoNotOptimize(XamlReader::LoadFile(uri));
}

BENCHMARK(BM_LoadCold)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWarm)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

/// Keeps each run's time per iteration, to check the goals once all have run.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      auto name = run.benchmark_name();
      auto slash = name.find('/');
      auto kind = name.find("Cold") != std::string::npos ? "cold" : "warm";
      times_[kind + name.substr(slash + 1)] = run.GetAdjustedRealTime() / 1000;  // microseconds to ms
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int Verdict() const {
    int failures = 0;
    auto at = [&](const std::string& key) {
      auto found = times_.find(key);
      return found == times_.end() ? -1.0 : found->second;
    };
    double warm300 = at("warm300");
    std::printf("warm load of 300 elements: %.3f ms (goal < 5 ms)\n", warm300);
    if (warm300 < 0 || warm300 >= 5) ++failures;
    for (const char* kind : {"cold", "warm"}) {
      double ratio = at(std::string(kind) + "3000") / at(std::string(kind) + "300");
      std::printf("%s: 3000 elements take %.1fx the time of 300 (goal <= 12x)\n", kind, ratio);
      if (!(ratio > 0 && ratio <= 12)) ++failures;
    }
    return failures;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(PackageFolder());
  return reporter.Verdict() == 0 ? 0 : 1;
}
