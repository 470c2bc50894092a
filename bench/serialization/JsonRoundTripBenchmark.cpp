// JSON round trip of a large recent-operations list (10,000 Operation records of name, path, token,
// type, date, size text and flag): the application's JsonSerializer against nlohmann-json alone on the same
// data, both writing into and reading from a memory stream. The serializer should stay within twice the time
// of the library alone.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundation/serialization/JsonSerializer.h"
#include "platform/io/MemoryStream.h"
#include "workflow/models/Operation.h"

// The library's own conversion of the same record, field by field.
namespace nlohmann {
// Lets the library convert a whole vector of records, element by element. It has to be declared
// before the benchmark below uses those conversions.
template <>
struct adl_serializer<tarvolin::workflow::Operation> {
  using Operation = tarvolin::workflow::Operation;
  using OperationType = tarvolin::workflow::OperationType;
  static void to_json(json& j, const Operation& o) {
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array.
    // The type is written as a plain number.
    j = json{{"Date", o.Date()},
             {"FileToken", o.FileToken()},
             {"IsFileDeleted", o.IsFileDeleted()},
             {"Name", o.Name()},
             {"Path", o.Path()},
             {"Size", o.Size()},
             {"Type", static_cast<std::int32_t>(o.Type())}};
  }

  // Fills a default-constructed record. at() throws when a key is missing and get() when the value
  // has the wrong kind, so a damaged record ends the run instead of passing unnoticed.
  static void from_json(const json& j, Operation& o) {
    o.SetDate(j.at("Date").get<std::string>());
    o.SetFileToken(j.at("FileToken").get<std::string>());
    o.SetIsFileDeleted(j.at("IsFileDeleted").get<bool>());
    o.SetName(j.at("Name").get<std::string>());
    o.SetPath(j.at("Path").get<std::string>());
    o.SetSize(j.at("Size").get<std::string>());
    o.SetType(static_cast<OperationType>(j.at("Type").get<std::int32_t>()));
  }
};
}  // namespace nlohmann

namespace {

using tarvolin::workflow::Operation;
using tarvolin::workflow::OperationType;

// Values depend on the index alone, so both benchmarks work on equal data. Index 905, for example,
// gives archive-905.zip, Unpack, a date ending in 17:5, a size of 5.25 MB and a false deleted
// flag, since 905 % 7 is 2.
std::vector<Operation> MakeList() {
  std::vector<Operation> list(10000);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto& o = list[i];
    o.SetName("archive-" + std::to_string(i) + ".zip");
    o.SetPath("/home/user/Documents/Archives/2026/archive-" + std::to_string(i) + ".zip");
    o.SetFileToken("{" + std::to_string(1000000 + i) + "-4f3c-9a2b-7e1d5c0b8a64}");
    o.SetType(i % 2 ? OperationType::Unpack : OperationType::Pack);
    o.SetDate("12/12/2026 17:" + std::to_string(i % 60));
    o.SetSize(std::to_string(i % 900) + ".25 MB");
    o.SetIsFileDeleted(i % 7 == 0);
  }
  return list;
}

void BM_JsonSerializerRoundTrip(benchmark::State& state) {
  auto list = MakeList();
  tarvolin::foundation::serialization::JsonSerializer serializer;
  for (auto _ : state) {
    // A new stream each round keeps the text of earlier rounds out of the reading.
    tarvolin::platform::io::MemoryStream stream;
    serializer.Serialize(stream, list);
    // Writing leaves the position at the end; without the rewind there would be nothing to read.
    stream.SetPosition(0);
    auto copy = serializer.Deserialize<std::vector<Operation>>(stream);
    benchmark::DoNotOptimize(copy.data());
    // Compares the number of records only, not their fields.
    if (copy.size() != list.size()) state.SkipWithError("lost records");
  }
  // One item is one record written and read back, 10,000 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_JsonSerializerRoundTrip)->Unit(benchmark::kMillisecond);

void BM_NlohmannJsonRoundTrip(benchmark::State& state) {
  auto list = MakeList();
  for (auto _ : state) {
    tarvolin::platform::io::MemoryStream stream;
    // Parentheses matter here: with braces the library may take the list as the single element of
    // an outer array.
    std::string text = nlohmann::json(list).dump();
    stream.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    stream.SetPosition(0);
    auto bytes = stream.ReadToEnd();
    // The complete document tree is built first, then from_json turns each element into a record.
    auto copy = nlohmann::json::parse(bytes.begin(), bytes.end()).get<std::vector<Operation>>();
    benchmark::DoNotOptimize(copy.data());
    if (copy.size() != list.size()) state.SkipWithError("lost records");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
// Same unit as the serializer's benchmark, so the two times can be read side by side.
BENCHMARK(BM_NlohmannJsonRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
