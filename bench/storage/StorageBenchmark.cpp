// Throughput of the application's persistence: 10,000 typed settings written, persisted and read back,
// and a 10 MB typed file written and read back through the storage provider (JSON, a temporary file
// replacing the old one, synced to the disk). Runs in a scratch data root of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/storage/ApplicationData.h"

using namespace tarvolin::foundation;
namespace ps = tarvolin::platform::storage;

namespace {

constexpr int kSettings = 10'000;

std::shared_ptr<storage::StorageProvider> NewProvider() {
  return std::make_shared<storage::StorageProvider>(std::make_shared<files::FileSystemProvider>());
}

void BM_TenThousandSettings(benchmark::State& state) {
  auto provider = NewProvider();
  std::vector<std::string> keys;
  for (int i = 0; i < kSettings; ++i) keys.push_back("setting-" + std::to_string(i));
  for (auto _ : state) {
    for (int i = 0; i < kSettings; ++i) provider->WriteToSettings(keys[i], static_cast<std::int64_t>(i));
    // Persisted before it counts: the store is closed (flushed) and opened again from disk.
    ps::ApplicationData::CloseAll();
    std::int64_t sum = 0;
    for (int i = 0; i < kSettings; ++i) sum += provider->ReadFromSettings<std::int64_t>(keys[i]);
    if (sum != static_cast<std::int64_t>(kSettings) * (kSettings - 1) / 2)
      state.SkipWithError("settings lost");
  }
  state.SetItemsProcessed(state.iterations() * kSettings * 2);
}
BENCHMARK(BM_TenThousandSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenMegabyteTypedFile(benchmark::State& state) {
  auto provider = NewProvider();
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  for (int i = 0; bytes < 10 * 1024 * 1024; ++i) {
    lines.push_back(std::string(1000, static_cast<char>('a' + i % 26)) + std::to_string(i));
    bytes += lines.back().size();
  }
  for (auto _ : state) {
    provider->WriteToFileAsync("big/file", lines).Get();
    auto back = provider->ReadFromFileAsync<std::vector<std::string>>("big/file").Get();
    if (back.size() != lines.size()) state.SkipWithError("file lost");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes) * 2);
}
BENCHMARK(BM_TenMegabyteTypedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvolin-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  setenv("TARVOLIN_HOME", pattern.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ps::ApplicationData::CloseAll();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
