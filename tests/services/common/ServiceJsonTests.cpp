/*
 * Checks how JSON text from a server becomes objects and how objects become text again. The sample
 * types below each describe their members in a contract, which reading and writing both follow; a
 * step after reading then derives further values. Reading is lenient about letter case, unknown
 * members and missing values, but throws a SerializationException when the shape, type, nesting or
 * size doesn't fit.
 */
#include "services/common/ServiceJson.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"

namespace serialization = tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::Guid;
using tarvolin::platform::SerializationException;
using tarvolin::services::common::ServiceJson;

namespace answers {

// The fixed 32-bit type lets a value hold numbers without a name, such as the 42 and 3 read below.
// The names registered in the contract let text like "rate" be read as well.
enum class Kind : std::int32_t { Update = 0, Rate = 1 };
inline void DescribeContract(serialization::Contract<Kind>& c) { c.Value(Kind::Update, "Update").Value(Kind::Rate, "Rate"); }

struct Item {
  std::string Name;
  Kind Type = Kind::Update;
  std::optional<std::int64_t> Version;
};
inline void DescribeContract(serialization::Contract<Item>& c) {
  c.Field("Name", &Item::Name).Field("Type", &Item::Type).Field("Version", &Item::Version);
}

// Title, IsActive and Delay start with values other than empty, false and zero, so a test can tell
// a kept default from a value that was read or cleared.
struct Answer {
  std::string Title = "default title";
  bool IsActive = true;
  std::int32_t Delay = 7;
  double Ratio = 0;
  Guid Id;
  DateTime Start;
  std::vector<Item> Items;
  std::map<std::string, std::string> Texts;
  std::shared_ptr<Item> Main;
  // Neither this nor the summary is in the contract, so JSON can't set them; they show whether and
  // when the step ran.
  int readCount = 0;  // set by the after-reading step
  std::string summary;
};
inline void DescribeContract(serialization::Contract<Answer>& c) {
  c.Field("Title", &Answer::Title)
      .Field("IsActive", &Answer::IsActive)
      .Field("Delay", &Answer::Delay)
      .Field("Ratio", &Answer::Ratio)
      .Field("Id", &Answer::Id)
      .Field("Start", &Answer::Start)
      .Field("Items", &Answer::Items)
      .Field("Texts", &Answer::Texts)
      .Field("Main", &Answer::Main)
      .AfterReading([](Answer& a) {
        // Runs once the members are filled, so the summary sees the title and items just read:
        // "Hello" with three items gives "Hello/3".
        ++a.readCount;
        a.summary = a.Title + "/" + std::to_string(a.Items.size());
      });
}

}  // namespace answers

using answers::Answer;
using answers::Kind;

TEST(ServiceJsonTests, ReadsTheServersDialect) {
  // The text starts with a byte order mark, mixes the case of member names and has an unknown
  // nested member, which is skipped. Map keys keep their case, so "Key" and "key" stay two
  // entries.
  auto answer = ServiceJson::Read<Answer>(
      "\xEF\xBB\xBF{\"title\":\"Hello\",\"ISACTIVE\":false,\"Delay\":null,\"ratio\":1.5,"
      "\"Id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\",\"start\":\"2016-05-01T10:20:30Z\","
      "\"items\":[{\"name\":\"a\",\"type\":1,\"version\":12},{\"Name\":\"b\",\"Type\":42},{\"Name\":\"c\",\"Type\":\"rate\"}],"
      "\"Texts\":{\"Key\":\"v1\",\"key\":\"v2\"},\"Main\":{\"Name\":\"m\"},\"Unknown\":{\"deep\":[1,2]}}");
  EXPECT_EQ(answer.Title, "Hello");
  EXPECT_FALSE(answer.IsActive);
  EXPECT_EQ(answer.Delay, 7);  // null keeps the default
  EXPECT_EQ(answer.Ratio, 1.5);
  EXPECT_EQ(answer.Id.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(answer.Start.Kind, tarvolin::platform::DateTimeKind::Utc);
  ASSERT_EQ(answer.Items.size(), 3u);
  EXPECT_EQ(answer.Items[0].Type, Kind::Rate);
  EXPECT_EQ(answer.Items[0].Version, 12);
  EXPECT_EQ(static_cast<int>(answer.Items[1].Type), 42);  // kept as sent
  EXPECT_FALSE(answer.Items[1].Version);
  EXPECT_EQ(answer.Items[2].Type, Kind::Rate) << "a name matched ignoring case";
  EXPECT_EQ(answer.Texts, (std::map<std::string, std::string>{{"Key", "v1"}, {"key", "v2"}}));
  ASSERT_TRUE(answer.Main);
  EXPECT_EQ(answer.Main->Name, "m");
  EXPECT_EQ(answer.readCount, 1);
  EXPECT_EQ(answer.summary, "Hello/3");
}

TEST(ServiceJsonTests, MissingMembersKeepDefaultsAndRootsOfEveryShapeRead) {
  auto empty = ServiceJson::Read<Answer>("{}");
  EXPECT_EQ(empty.Title, "default title");
  EXPECT_TRUE(empty.IsActive);
  EXPECT_EQ(empty.summary, "default title/0");
  // A null root gives an untouched object: the step after reading doesn't run, so the count stays
  // 0, whereas "{}" does run it.
  EXPECT_EQ(ServiceJson::Read<Answer>("null").readCount, 0);
  EXPECT_EQ(ServiceJson::Read<std::vector<Kind>>("[0,1,3]"), (std::vector<Kind>{Kind::Update, Kind::Rate, Kind(3)}));
  EXPECT_TRUE(ServiceJson::Read<bool>(" true "));
  EXPECT_EQ(ServiceJson::Read<std::string>("12"), "12");
}

TEST(ServiceJsonTests, WhatDoesNotFitDoesNotDeserialize) {
  // 100,000 open brackets must end in an exception, not in a stack overflow.
  const std::string deep(100'000, '[');
  std::string nested = "{\"Items\":";
  for (int i = 0; i < 70; ++i) nested += "[";
  // The number 4294967296 is 2 to the power of 32, too large for the 32-bit delay. Unlike an
  // unnamed enum number, the unknown name "Teaser" is refused. In the last text the title alone
  // has the maximum size, so the 12 characters around it exceed the limit.
  const std::string bad[] = {
      "",
      "   ",
      "<html>oops</html>",
      "{\"Title\":",
      "[1,2,3]",
      "{\"Delay\":\"soon\"}",
      "{\"Delay\":4294967296}",
      "{\"IsActive\":1}",
      "{\"Items\":{}}",
      "{\"Texts\":[1]}",
      "{\"Id\":\"not a guid\"}",
      "{\"Start\":\"yesterday\"}",
      "{\"Items\":[{\"Type\":\"Teaser\"}]}",
      deep,
      nested,
      "{\"Title\":\"" + std::string(ServiceJson::MaxTextSize, 'x') + "\"}",
  };
  for (const auto& text : bad)
    EXPECT_THROW(ServiceJson::Read<Answer>(text), SerializationException) << text.substr(0, 60);
  std::string sixtyFour;
  for (int i = 0; i < 64; ++i) sixtyFour += "[";
  for (int i = 0; i < 64; ++i) sixtyFour += "]";
  EXPECT_NO_THROW(ServiceJson::Read<std::vector<std::vector<int>>>("[[1],[]]"));
  EXPECT_THROW(ServiceJson::Read<std::vector<int>>(sixtyFour), SerializationException) << "shape, not depth";
  // Brackets inside a string are text and don't count as nesting.
  EXPECT_NO_THROW(ServiceJson::Read<Answer>("{\"Title\":\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}"));
}

TEST(ServiceJsonTests, WritesMembersByNameMapsAsObjectsAndReadsItsOwnText) {
  Answer answer;
  // The line break and quotes must be escaped on writing for the text to read back unchanged.
  answer.Title = "T\n\"q\"";
  answer.Items.push_back({"a", Kind::Rate, 5});
  answer.Texts["k"] = "v";
  // These seconds are 2016-05-01 10:20:30 UTC, the same moment as the start in the first test.
  answer.Start = DateTime::FromUtc(DateTime::TimePoint(std::chrono::seconds(1462098030)));
  auto text = ServiceJson::Write(answer);
  EXPECT_NE(text.find("\"Texts\":{\"k\":\"v\"}"), std::string::npos) << text;
  // Enums are written as their number, although names are accepted on reading.
  EXPECT_NE(text.find("\"Items\":[{\"Name\":\"a\",\"Type\":1,\"Version\":5}]"), std::string::npos) << text;
  // An empty pointer is written as null rather than left out.
  EXPECT_NE(text.find("\"Main\":null"), std::string::npos) << text;
  auto back = ServiceJson::Read<Answer>(text);
  EXPECT_EQ(back.Title, answer.Title);
  EXPECT_EQ(back.Items[0].Version, 5);
  EXPECT_EQ(back.Start.Value, answer.Start.Value);
}
