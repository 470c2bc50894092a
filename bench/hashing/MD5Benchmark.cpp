// MD5 throughput over messages of several sizes, and the cost of naming one long cache key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/hashing/MD5Calculator.h"
#include "foundation/hashing/MD5Managed.h"

namespace {

using namespace tarvolin::foundation::hashing;

void BM_MD5ComputeHash(benchmark::State& state) {
  std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)), 0x5A);
  MD5Managed md5;
  for (auto _ : state) benchmark::DoNotOptimize(md5.ComputeHash(message));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5ComputeHash)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_MD5CalculatorLongKey(benchmark::State& state) {
  const std::string key(300, 'k');
  for (auto _ : state) benchmark::DoNotOptimize(MD5Calculator::GetMD5Hash(key));
}
BENCHMARK(BM_MD5CalculatorLongKey);

}  // namespace
