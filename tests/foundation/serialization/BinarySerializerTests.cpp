/*
 * Checks the byte layout of the serializer, its round trips and the values it refuses. The two
 * helpers go through the stream forms, which close the stream they are given, and let the tests
 * compare bytes or feed them back. The layout carries no type information, so a reader must ask
 * for the types in the order they were written. The writer and reader forms, tested near the end,
 * leave the stream open so that several values can follow each other.
 */
#include <gtest/gtest.h>

#include "BinaryTestModels.h"
#include "SerializationTestModels.h"
#include "foundation/serialization/BinarySerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::io::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

namespace {

template <typename T>
Bytes Serialized(const T& value) {
  MemoryStream stream;
  BinarySerializer().Serialize(stream, value);
  EXPECT_TRUE(stream.IsDisposed());
  // The content of a closed memory stream is still there to inspect.
  return stream.ToArray();
}

template <typename T>
T Deserialized(Bytes bytes) {
  MemoryStream stream(std::move(bytes));
  return BinarySerializer().Deserialize<T>(stream);
}

}  // namespace

TEST(BinarySerializerTests, WritesTopLevelValuesInTheLayoutTheirReadersRead) {
  // A string is a presence byte, its length and its bytes; numbers are stored low byte first, and
  // a single char16_t as UTF-8, here two bytes for U+00E9.
  EXPECT_EQ(Serialized(std::string("AB")), (Bytes{0x01, 0x02, 0x41, 0x42}));
  EXPECT_EQ(Serialized(true), (Bytes{0x01}));
  EXPECT_EQ(Serialized(std::uint16_t{0x0102}), (Bytes{0x02, 0x01}));
  EXPECT_EQ(Serialized(u'\u00e9'), (Bytes{0xC3, 0xA9}));
  // Byte arrays, char arrays and floats take their selector form, so that Deserialize reads them back.
  EXPECT_EQ(Serialized(Bytes{0x41, 0x42}), (Bytes{0x02, 0x00, 0x00, 0x00, 0x41, 0x42}));
  EXPECT_EQ(Serialized(std::vector<char16_t>{u'A'}), (Bytes{0x01, 0x00, 0x00, 0x00, 0x41}));
  // 1.5f is 0x3FC00000, written low byte first.
  EXPECT_EQ(Serialized(1.5f), (Bytes{0x00, 0x00, 0xC0, 0x3F}));

  EXPECT_EQ(Deserialized<Bytes>(Serialized(Bytes{0, 0xFF, 0x80})), (Bytes{0, 0xFF, 0x80}));
  EXPECT_EQ(Deserialized<std::vector<char16_t>>(Serialized(std::vector<char16_t>{u'a', u'\u4e2d'})),
            (std::vector<char16_t>{u'a', u'\u4e2d'}));
  EXPECT_EQ(Deserialized<float>(Serialized(1.5f)), 1.5f);
  EXPECT_EQ(Deserialized<std::int64_t>(Serialized(std::int64_t{-3})), -3);
  EXPECT_EQ(Deserialized<std::string>(Serialized(std::string("h\xc3\xa9"))), "h\xc3\xa9");
}

TEST(BinarySerializerTests, WritesAnErrorRecordAsPresenceByteAndThreeNullableStrings) {
  HandWrittenRecord hand;
  hand.ProductName = "A";
  hand.Version = "1";
  DescribedRecord described;
  described.ProductName = "A";
  described.Version = "1";
  // Presence of the record, then flag, length and character for "A" and for "1", and a single 0
  // for the unset third string. The hand-written and the described model must give the same bytes,
  // so either can read what the other wrote.
  const Bytes expected{0x01, 0x01, 0x01, 0x41, 0x01, 0x01, 0x31, 0x00};
  EXPECT_EQ(Serialized(hand), expected);
  EXPECT_EQ(Serialized(described), expected);
  EXPECT_EQ(Serialized(HandWrittenRecord{}), (Bytes{0x01, 0x00, 0x00, 0x00}));

  EXPECT_EQ(Deserialized<HandWrittenRecord>(expected), hand);
  EXPECT_EQ(Deserialized<DescribedRecord>(expected), described);
  // A lone 0 as presence byte stands for a null pointer, and no further bytes are needed.
  EXPECT_EQ(Deserialized<std::shared_ptr<HandWrittenRecord>>(Bytes{0x00}), nullptr);
  EXPECT_EQ(*Deserialized<std::shared_ptr<DescribedRecord>>(expected), described);
}

TEST(BinarySerializerTests, RoundTripsADescribedRecordOfNestedShapes) {
  using tarvolin::platform::DateTimeKind;
  BinaryShapes e;
  e.Flag = true;
  e.Number = -9;
  e.Text = "x";
  e.When = DateTime{DateTime::TimePoint{} + std::chrono::hours(1), DateTimeKind::Unspecified};
  e.Type = Kind::Unpack;
  e.Maybe = 3;
  e.Texts = {"a", "b"};
  e.Lifetimes = {{"k", e.When}};
  e.Nested.SetName("n");
  e.Figure = std::make_shared<Shape>();
  e.Figure->Label = "f";
  // The same Shape is reachable twice here, next to a null entry. Sharing is accepted; what gets
  // refused is an object that leads back to itself.
  e.Figures = {nullptr, e.Figure};
  auto copy = Deserialized<BinaryShapes>(Serialized(e));
  EXPECT_EQ(copy.Flag, true);
  EXPECT_EQ(copy.Number, -9);
  EXPECT_EQ(copy.Text, "x");
  EXPECT_EQ(copy.When, e.When);
  EXPECT_EQ(copy.Type, Kind::Unpack);
  EXPECT_EQ(copy.Maybe, 3);
  EXPECT_EQ(copy.Texts, e.Texts);
  EXPECT_EQ(copy.Lifetimes, e.Lifetimes);
  EXPECT_EQ(copy.Nested, e.Nested);
  EXPECT_FALSE(copy.MaybeNested.has_value());
  ASSERT_NE(copy.Figure, nullptr);
  EXPECT_EQ(copy.Figure->Label, "f");
  ASSERT_EQ(copy.Figures.size(), 2u);
  EXPECT_EQ(copy.Figures[0], nullptr);
  EXPECT_EQ(copy.Figures[1]->Label, "f");

  e.MaybeNested = e.Nested;
  EXPECT_EQ(Deserialized<BinaryShapes>(Serialized(e)).MaybeNested, e.Nested);
  // A derived object where a base is declared would lose its type here, so it is refused.
  e.Figure = std::make_shared<Circle>();
  EXPECT_THROW(Serialized(e), tarvolin::platform::NotSupportedException);
}

TEST(BinarySerializerTests, RefusesValuesItCannotWriteOrRead) {
  using namespace tarvolin::platform;
  // Returns a text of its own when nothing is thrown, so a refusal that does not happen shows up
  // as a mismatch.
  auto messageOf = [](auto action) -> std::string {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(messageOf([] { Serialized(DateTime{}); }),
            "The type tarvolin::platform::DateTime is not supported.");
  EXPECT_THROW(Serialized(Kind::Pack), NotSupportedException);
  EXPECT_THROW(Serialized(Guid::NewGuid()), NotSupportedException);
  // Sixteen bytes are enough for a Guid, so the refusal comes from the type and not from a short
  // stream.
  EXPECT_THROW(Deserialized<Guid>(Bytes(16, 0)), NotSupportedException);
  EXPECT_THROW(Serialized(std::vector<std::int32_t>{1}), NotImplementedException);
  // At the top level an empty optional or a null pointer cannot be written, although a null
  // pointer can be read back from a 0 byte.
  EXPECT_THROW(Serialized(std::optional<std::string>()), ArgumentNullException);
  EXPECT_THROW(Serialized(std::shared_ptr<HandWrittenRecord>()), ArgumentNullException);
  EXPECT_EQ(messageOf([] { Deserialized<DateTime>(Bytes(8, 0)); }),
            "The type tarvolin::platform::DateTime must implement "
            "DeriziVazoviz.Core.Serialization.IBinarySerializable "
            "interface.");
  Everything withAny;
  withAny.Parameter = 1;
  EXPECT_THROW(Serialized(withAny), NotSupportedException);
}

TEST(BinarySerializerTests, ClosesTheStreamAlsoWhenReadingFails) {
  // Two bytes where an int32 needs four, so reading fails halfway.
  MemoryStream stream(Bytes{0x01, 0x05});
  EXPECT_THROW(BinarySerializer().Deserialize<std::int32_t>(stream),
               tarvolin::platform::EndOfStreamException);
  EXPECT_TRUE(stream.IsDisposed());
}

TEST(BinarySerializerTests, ReaderAndWriterFormsLeaveTheirStreamOpen) {
  MemoryStream stream;
  ObjectBinaryWriter writer(stream);
  BinarySerializer serializer;
  HandWrittenRecord record;
  record.StackTrace = "trace";
  serializer.Serialize(writer, record);
  serializer.Serialize(writer, std::int32_t{7});
  // Brings what the writer may still hold into the stream before the position is set back to the
  // start for reading.
  writer.Flush();
  EXPECT_FALSE(stream.IsDisposed());
  stream.SetPosition(0);
  ObjectBinaryReader reader(stream);
  EXPECT_EQ(serializer.Deserialize<HandWrittenRecord>(reader), record);
  EXPECT_EQ(serializer.Deserialize<std::int32_t>(reader), 7);
  EXPECT_FALSE(stream.IsDisposed());
}

TEST(BinarySerializerTests, ACyclicGraphIsRefused) {
  auto a = std::make_shared<Node>();
  a->Next = a;
  EXPECT_THROW(Serialized(a), tarvolin::platform::SerializationException);
  // The node owns itself through the shared_ptr; without this reset it would not be freed.
  a->Next = nullptr;
}
