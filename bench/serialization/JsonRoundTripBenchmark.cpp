// JSON round trip of a recent-operations-sized list (10,000 records of name, path, token, type, date,
// size text and flag): the application's JsonSerializer against nlohmann-json alone on the same data,
// both writing into and reading from a memory stream. The serializer should stay within twice the
// time of the library alone.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundation/serialization/JsonSerializer.h"
#include "platform/io/MemoryStream.h"

namespace {

enum class OperationKind : std::int32_t { Pack = 0, Unpack = 1 };

class RecentOperation {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string v) { name_ = std::move(v); }
  const std::string& Path() const { return path_; }
  void SetPath(std::string v) { path_ = std::move(v); }
  const std::string& FileToken() const { return token_; }
  void SetFileToken(std::string v) { token_ = std::move(v); }
  OperationKind Type() const { return type_; }
  void SetType(OperationKind v) { type_ = v; }
  const std::string& Date() const { return date_; }
  void SetDate(std::string v) { date_ = std::move(v); }
  const std::string& Size() const { return size_; }
  void SetSize(std::string v) { size_ = std::move(v); }
  bool IsFileDeleted() const { return deleted_; }
  void SetIsFileDeleted(bool v) { deleted_ = v; }

 private:
  std::string name_, path_, token_, date_, size_;
  OperationKind type_ = OperationKind::Pack;
  bool deleted_ = false;
};

void DescribeContract(tarvolin::foundation::serialization::Contract<RecentOperation>& c) {
  c.Name("Operation", "Tarvolin.Models")
      .Property("Date", &RecentOperation::Date, &RecentOperation::SetDate)
      .Property("FileToken", &RecentOperation::FileToken, &RecentOperation::SetFileToken)
      .Property("IsFileDeleted", &RecentOperation::IsFileDeleted, &RecentOperation::SetIsFileDeleted)
      .Property("Name", &RecentOperation::Name, &RecentOperation::SetName)
      .Property("Path", &RecentOperation::Path, &RecentOperation::SetPath)
      .Property("Size", &RecentOperation::Size, &RecentOperation::SetSize)
      .Property("Type", &RecentOperation::Type, &RecentOperation::SetType);
}

void to_json(nlohmann::json& j, const RecentOperation& o) {
  j = nlohmann::json{{"Date", o.Date()},
                     {"FileToken", o.FileToken()},
                     {"IsFileDeleted", o.IsFileDeleted()},
                     {"Name", o.Name()},
                     {"Path", o.Path()},
                     {"Size", o.Size()},
                     {"Type", static_cast<std::int32_t>(o.Type())}};
}

void from_json(const nlohmann::json& j, RecentOperation& o) {
  o.SetDate(j.at("Date").get<std::string>());
  o.SetFileToken(j.at("FileToken").get<std::string>());
  o.SetIsFileDeleted(j.at("IsFileDeleted").get<bool>());
  o.SetName(j.at("Name").get<std::string>());
  o.SetPath(j.at("Path").get<std::string>());
  o.SetSize(j.at("Size").get<std::string>());
  o.SetType(static_cast<OperationKind>(j.at("Type").get<std::int32_t>()));
}

std::vector<RecentOperation> MakeList() {
  std::vector<RecentOperation> list(10000);
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto& o = list[i];
    o.SetName("archive-" + std::to_string(i) + ".zip");
    o.SetPath("/home/user/Documents/Archives/2026/archive-" + std::to_string(i) + ".zip");
    o.SetFileToken("{" + std::to_string(1000000 + i) + "-4f3c-9a2b-7e1d5c0b8a64}");
    o.SetType(i % 2 ? OperationKind::Unpack : OperationKind::Pack);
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
    tarvolin::platform::io::MemoryStream stream;
    serializer.Serialize(stream, list);
    stream.SetPosition(0);
    auto copy = serializer.Deserialize<std::vector<RecentOperation>>(stream);
    benchmark::DoNotOptimize(copy.data());
    if (copy.size() != list.size()) state.SkipWithError("lost records");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_JsonSerializerRoundTrip)->Unit(benchmark::kMillisecond);

void BM_NlohmannJsonRoundTrip(benchmark::State& state) {
  auto list = MakeList();
  for (auto _ : state) {
    tarvolin::platform::io::MemoryStream stream;
    std::string text = nlohmann::json(list).dump();
    stream.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    stream.SetPosition(0);
    auto bytes = stream.ReadToEnd();
    auto copy = nlohmann::json::parse(bytes.begin(), bytes.end()).get<std::vector<RecentOperation>>();
    benchmark::DoNotOptimize(copy.data());
    if (copy.size() != list.size()) state.SkipWithError("lost records");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_NlohmannJsonRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
