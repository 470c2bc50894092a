/*
 * Checks the JSON serializer against literal text and by round trips, through helpers that place a
 * memory stream between the serializer and a string. One group of tests fixes the written form of
 * members, dates, maps and type hints, and another feeds in text that is reordered, incomplete,
 * out of range or too deep. Polymorphic values depend on two things: the static type passed to the
 * helper, which decides whether a hint is written, and the known types of that serializer
 * instance, which decide whether it is accepted. Tests that build pointer cycles or long chains
 * take them apart again before they end.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "SerializationTestModels.h"
#include "foundation/serialization/JsonSerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::DateTimeKind;
using tarvolin::platform::SerializationException;
using tarvolin::platform::io::MemoryStream;

namespace {

// T is deduced from the argument and becomes the declared type, so passing a shared_ptr<Shape> or
// a shared_ptr<Circle> to the same object can give different text.
template <typename T>
std::string ToJson(JsonSerializer& serializer, const T& value) {
  MemoryStream stream;
  serializer.Serialize(stream, value);
  return stream.ToString();
}

// T must be named by the caller, as it appears only in the return type. Exceptions from
// Deserialize reach the test unchanged.
template <typename T>
T FromJson(JsonSerializer& serializer, std::string_view text) {
  MemoryStream stream(text);
  return serializer.Deserialize<T>(stream);
}

// Reads with the same serializer that wrote, so its known types apply in both directions.
template <typename T>
T RoundTrip(JsonSerializer& serializer, const T& value) {
  return FromJson<T>(serializer, ToJson(serializer, value));
}


}  // namespace

TEST(JsonSerializerTests, WritesMembersInDeclaredOrderWithEnumsAsNumbersAndEscapedSlashes) {
  JsonSerializer serializer;
  Record record;
  record.SetName("a/b \"c\"");
  record.SetType(Kind::Unpack);
  // The slash comes out as \/ and the quotes as \", while Kind.Unpack is written as 1.
  EXPECT_EQ(ToJson(serializer, record), R"({"IsDeleted":false,"Name":"a\/b \"c\"","Type":1})");
  EXPECT_EQ(ToJson(serializer, std::vector<Record>{record, Record{}}),
            R"([{"IsDeleted":false,"Name":"a\/b \"c\"","Type":1},{"IsDeleted":false,"Name":"","Type":0}])");
}

TEST(JsonSerializerTests, RoundTripsEveryShapeWithoutKnownTypes) {
  JsonSerializer serializer;
  Everything original = SampleEverything();
  auto text = ToJson(serializer, original);
  // Looks at the raw text because a round trip alone would also pass if the identifier were
  // written in some other form. The text is streamed out on failure.
  EXPECT_NE(text.find(R"("Id":"0f8fad5b-d9cb-469f-a165-70867728950e")"), std::string::npos) << text;
  Everything copy = FromJson<Everything>(serializer, text);
  EXPECT_EQ(copy, original);
  // Checks the kind on its own, so that a date returning as local or unspecified shows up plainly.
  EXPECT_EQ(copy.When.Kind, DateTimeKind::Utc);
  EXPECT_EQ(copy.Figure, nullptr);
  EXPECT_FALSE(copy.Parameter.has_value());

  // Default values must survive too; in particular, an empty optional must not come back holding
  // zero.
  Everything empty = RoundTrip(serializer, Everything{});
  EXPECT_EQ(empty, Everything{});
  EXPECT_FALSE(empty.Maybe.has_value());
}

TEST(JsonSerializerTests, WritesUtcDatesAsMillisecondsAndLocalDatesWithTheirOffset) {
  using namespace std::chrono;
  // Fixes the process time zone for this test, so the expected +0100 does not depend on the
  // machine. In this notation CET-1 means one hour ahead of UTC, with summer time from the last
  // Sunday in March to the last Sunday in October.
  tarvolin::testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  JsonSerializer serializer;
  auto instant = sys_days{2021y / 1 / 4} + 5h;  // 1609736400000 ms, 06:00 in Central Europe
  EXPECT_EQ(ToJson(serializer, DateTime::FromUtc(instant)), R"("\/Date(1609736400000)\/")");
  // The local clock shows 06:00, yet the milliseconds equal those of the UTC line above. The
  // offset marks the value as local and does not shift the count.
  EXPECT_EQ(ToJson(serializer, DateTime::FromLocal(instant + 1h)), R"("\/Date(1609736400000+0100)\/")");

  // The count is already in UTC, so adding or subtracting the +0100 when reading would miss the
  // instant by an hour.
  auto local = FromJson<DateTime>(serializer, R"("\/Date(1609736400000+0100)\/")");
  EXPECT_EQ(local.Kind, DateTimeKind::Local);
  EXPECT_EQ(local.ToUniversalTime(), instant);
  // Plain slashes are accepted as well as escaped ones, and a negative count lies before 1970:
  // -1000 is one second earlier.
  auto utc = FromJson<DateTime>(serializer, R"("/Date(-1000)/")");
  EXPECT_EQ(utc, DateTime::FromUtc(DateTime::TimePoint{} - 1s));
}

TEST(JsonSerializerTests, WritesMapsAsKeyValueEntriesAndReadsThemInEitherForm) {
  JsonSerializer serializer;
  std::map<std::string, std::int32_t> map{{"a", 1}, {"b", 2}};
  EXPECT_EQ(ToJson(serializer, map), R"([{"Key":"a","Value":1},{"Key":"b","Value":2}])");
  // Maps are written as Key and Value entries, but a plain object with the keys as member names
  // must give the same map.
  EXPECT_EQ((FromJson<std::map<std::string, std::int32_t>>(serializer, R"({"a":1,"b":2})")), map);
}

TEST(JsonSerializerTests, ReadsMembersInAnyOrderIgnoresUnknownOnesAndKeepsDefaultsForMissingOnes) {
  JsonSerializer serializer;
  // Type comes before Name, Extra holds a nested object and array that must be skipped whole, Name
  // is null and IsDeleted is missing. The last two end up as an empty string and false.
  auto record = FromJson<Record>(serializer, R"({"Type":1,"Extra":{"x":[1,2]},"Name":null})");
  EXPECT_EQ(record.Type(), Kind::Unpack);
  EXPECT_EQ(record.Name(), "");
  EXPECT_FALSE(record.IsDeleted());
  // A null document yields an empty list for a type that cannot itself be null.
  EXPECT_EQ(FromJson<std::vector<Record>>(serializer, "null").size(), 0u);
}

TEST(JsonSerializerTests, HintsAKnownDerivedTypeAndReadsItBack) {
  JsonSerializer serializer;
  serializer.KnownTypes().push_back(TypeOf<Circle>());
  auto circle = std::make_shared<Circle>();
  circle->Label = "c";
  circle->Radius = 2.5;
  // Converts to the base pointer before writing, so that Shape is the declared type and Circle
  // needs a hint.
  std::shared_ptr<Shape> figure = circle;
  // The hint comes first, then the base member Label, then the derived member Radius.
  EXPECT_EQ(ToJson(serializer, figure), R"({"__type":"Circle:#Tarvolin.Tests","Label":"c","Radius":2.5})");

  auto read = RoundTrip(serializer, figure);
  auto* readCircle = dynamic_cast<Circle*>(read.get());
  ASSERT_NE(readCircle, nullptr);
  EXPECT_EQ(readCircle->Label, "c");
  EXPECT_EQ(readCircle->Radius, 2.5);

  // A value of exactly the declared type carries no hint.
  auto plain = std::make_shared<Shape>();
  plain->Label = "s";
  EXPECT_EQ(ToJson(serializer, std::shared_ptr<Shape>(plain)), R"({"Label":"s"})");
}

TEST(JsonSerializerTests, RefusesTypesThatAreNeitherDeclaredNorKnown) {
  JsonSerializer serializer;
  serializer.KnownTypes().push_back(TypeOf<Circle>());
  TypeOf<Square>();  // described, so its name is registered, but not known to this serializer
  std::shared_ptr<Shape> unlisted = std::make_shared<Unlisted>();
  // Shape is the declared type and Unlisted was not added, so writing already fails.
  EXPECT_THROW(ToJson(serializer, unlisted), SerializationException);
  EXPECT_THROW(
      FromJson<std::shared_ptr<Shape>>(serializer, R"({"__type":"Square:#Tarvolin.Tests","Side":1})"),
      SerializationException);
  // Here the name does not belong to a described type at all, unlike Square above, which is
  // described but not known.
  EXPECT_THROW(FromJson<std::shared_ptr<Shape>>(serializer, R"({"__type":"Nothing:#Anywhere"})"),
               SerializationException);
  // A known type that does not derive from the declared one cannot stand for it either.
  serializer.KnownTypes().push_back(TypeOf<Record>());
  EXPECT_THROW(FromJson<std::shared_ptr<Shape>>(serializer, R"({"__type":"Record:#Tarvolin.Tests"})"),
               SerializationException);
}

TEST(JsonSerializerTests, ObjectTypedMembersHoldKnownObjectsAndPlainValues) {
  JsonSerializer serializer;
  serializer.KnownTypes().push_back(TypeOf<Record>());
  Everything e;
  Record r;
  r.SetName("param");
  e.Parameter = r;
  auto text = ToJson(serializer, e);
  // Searches for a fragment, since Everything writes other members around Parameter. The Record
  // carries a hint because the member's own type says nothing about what it holds.
  EXPECT_NE(
      text.find(
          R"("Parameter":{"__type":"Record:#Tarvolin.Tests","IsDeleted":false,"Name":"param","Type":0})"),
      std::string::npos)
      << text;
  auto copy = FromJson<Everything>(serializer, text);
  // The pointer form of any_cast gives null on a wrong type, so this stops the test before the
  // next line would throw.
  ASSERT_NE(std::any_cast<Record>(&copy.Parameter), nullptr);
  EXPECT_EQ(std::any_cast<Record>(copy.Parameter).Name(), "param");

  // Plain values need no known type: text returns as std::string, and the 7 below returns as
  // std::int64_t.
  e.Parameter = std::string("text");
  EXPECT_EQ(std::any_cast<std::string>(RoundTrip(serializer, e).Parameter), "text");
  e.Parameter = std::int64_t{7};
  EXPECT_EQ(std::any_cast<std::int64_t>(RoundTrip(serializer, e).Parameter), 7);

  // Knows no types, so the Record that was written above is now refused.
  JsonSerializer strict;
  e.Parameter = r;
  EXPECT_THROW(ToJson(strict, e), SerializationException);
}

TEST(JsonSerializerTests, ACyclicGraphIsRefusedInsteadOfRecursingForEver) {
  JsonSerializer serializer;
  auto a = std::make_shared<Node>();
  auto b = std::make_shared<Node>();
  // The cycle runs through two nodes, so comparing a node only with its direct successor would not
  // find it.
  a->Next = b;
  b->Next = a;
  EXPECT_THROW(ToJson(serializer, a), SerializationException);
  b->Next = nullptr;  // break the cycle so the nodes can be freed
  EXPECT_EQ(ToJson(serializer, a), R"({"Name":"","Next":{"Name":"","Next":null}})");

  // The same object reached twice without a cycle is written twice, as the format has no references.
  std::vector<std::shared_ptr<Node>> twice{b, b};
  EXPECT_EQ(ToJson(serializer, twice), R"([{"Name":"","Next":null},{"Name":"","Next":null}])");
}

TEST(JsonSerializerTests, LeavesTheStreamOpenAndWritesAtItsPosition) {
  JsonSerializer serializer;
  MemoryStream stream;
  serializer.Serialize(stream, std::int32_t{12});
  EXPECT_FALSE(stream.IsDisposed());
  // The write leaves the position behind the text, so the stream must be rewound before the value
  // can be read from it.
  stream.SetPosition(0);
  EXPECT_EQ(serializer.Deserialize<std::int32_t>(stream), 12);
  EXPECT_FALSE(stream.IsDisposed());
}

TEST(JsonSerializerTests, RefusesValuesThatDoNotFitTheirType) {
  JsonSerializer serializer;
  // One above the largest std::uint8_t; the next line is one below the smallest std::int32_t.
  EXPECT_THROW(FromJson<std::uint8_t>(serializer, "256"), SerializationException);
  EXPECT_THROW(FromJson<std::int32_t>(serializer, "-2147483649"), SerializationException);
  EXPECT_THROW(FromJson<std::uint64_t>(serializer, "-1"), SerializationException);
  EXPECT_THROW(FromJson<std::int32_t>(serializer, "1.5"), SerializationException);
  EXPECT_THROW(FromJson<bool>(serializer, "1"), SerializationException);
  EXPECT_THROW(FromJson<char16_t>(serializer, R"("ab")"), SerializationException);
  EXPECT_THROW(FromJson<DateTime>(serializer, R"("\/Date(12x)\/")"), SerializationException);
  EXPECT_THROW(FromJson<Record>(serializer, R"({"Name":5})"), SerializationException);
  // The largest std::uint64_t must arrive exactly. Parsing it through a double would round it to 2
  // to the power of 64, which no longer fits.
  EXPECT_EQ(FromJson<std::uint64_t>(serializer, "18446744073709551615"), UINT64_MAX);
  // JSON has no number for NaN, so it travels as a string. It is tested with isnan because NaN
  // does not equal itself.
  EXPECT_TRUE(std::isnan(FromJson<double>(serializer, R"("NaN")")));
}

TEST(JsonSerializerTests, RefusesADeeplyNestedDocumentWithoutExhaustingTheStack) {
  JsonSerializer serializer;
  std::string deep;
  // Opens 100000 nested objects, closed again below, so the text is valid JSON and only its depth
  // can cause the refusal.
  for (int i = 0; i < 100000; ++i) deep += R"({"Next":)";
  deep += "null";
  for (int i = 0; i < 100000; ++i) deep += "}";
  EXPECT_THROW(FromJson<std::shared_ptr<Node>>(serializer, deep), SerializationException);

  std::shared_ptr<Node> chain;
  // Builds the chain from its tail, putting each new node in front. It has no cycle, so the
  // refusal below shows that writing has a depth limit under 1000 nodes.
  for (int i = 0; i < 1000; ++i) {
    auto head = std::make_shared<Node>();
    head->Next = chain;
    chain = head;
  }
  EXPECT_THROW(ToJson(serializer, chain), SerializationException);
  while (chain) chain = std::exchange(chain->Next, nullptr);  // unlink iteratively
}

TEST(JsonSerializerTests, ATypeListedByTheDeclaredTypeNeedsNoKnownTypesAndKeepsItsBaseMembersFirst) {
  JsonSerializer serializer;
  // No known type is added in this test; Dog is accepted through what the declared type Animal
  // lists.
  auto dog = std::make_shared<Dog>();
  dog->Name = "rex";
  dog->Barks = true;
  std::shared_ptr<Animal> animal = dog;
  auto text = ToJson(serializer, animal);
  // Name comes from the base and stands before Barks, after the hint.
  EXPECT_EQ(text, R"({"__type":"Dog:#Tarvolin.Tests","Name":"rex","Barks":true})");
  auto read = FromJson<std::shared_ptr<Animal>>(serializer, text);
  auto* readDog = dynamic_cast<Dog*>(read.get());
  ASSERT_NE(readDog, nullptr);
  EXPECT_EQ(readDog->Name, "rex");
  EXPECT_TRUE(readDog->Barks);
}
