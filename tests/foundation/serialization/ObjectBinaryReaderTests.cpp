/*
 * Checks the binary reader, first against bytes produced by the matching writer and then against
 * byte sequences built by hand. The format carries no markers that say which kind of value comes
 * next, so a test must call the read methods in the order in which the values were stored. Stored
 * type names are followed only to registered types that fit the requested one. The remaining tests
 * cover absent values, malformed or cut-off input with the exception expected for it, and text
 * that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "BinaryTestModels.h"
#include "SerializationTestModels.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::DateTimeKind;
using tarvolin::platform::io::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

TEST(ObjectBinaryReaderTests, ReadsBackEveryFormTheWriterWrites) {
  using namespace std::chrono;
  MemoryStream stream;
  {
    // The writer lives in its own block, so it is gone before the stream is rewound and handed to
    // the reader.
    ObjectBinaryWriter w(stream);
    w.Write(false);
    w.Write(std::int8_t{-5});
    w.Write(std::uint16_t{65000});
    w.Write(std::int32_t{-70000});
    w.Write(std::uint64_t{UINT64_MAX});
    w.Write(0.25f);
    w.Write(-2.5);
    w.Write(u'\u00e9');
    w.Write("h\xc3\xa9llo");
    w.Write(std::optional<std::string>());
    w.WriteUri("https://example.invalid/x");
    // Written as a local date but expected back as Unspecified with the same clock time, so the
    // kind is not kept. The 1234567 microseconds make the time 23:59:01.234567 and test the
    // fraction of a second.
    w.Write(DateTime::FromLocal(sys_days{2020y / 2 / 29} + 23h + 59min + 1234567us));
    // The last two units are a surrogate pair that forms one character, so they must be encoded
    // together and split into two units again on reading.
    w.WriteGeneric(std::vector<char16_t>{u'x', 0xD83D, 0xDE00});
    // Brings the written bytes into the stream before it is rewound.
    w.Flush();
  }
  stream.SetPosition(0);
  ObjectBinaryReader r(stream);
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_EQ(r.ReadSByte(), -5);
  EXPECT_EQ(r.ReadUInt16(), 65000);
  EXPECT_EQ(r.ReadInt32(), -70000);
  EXPECT_EQ(r.ReadUInt64(), UINT64_MAX);
  EXPECT_EQ(r.ReadSingle(), 0.25f);
  EXPECT_EQ(r.ReadDouble(), -2.5);
  EXPECT_EQ(r.ReadChar(), u'\u00e9');
  EXPECT_EQ(r.ReadString(), "h\xc3\xa9llo");
  EXPECT_EQ(r.ReadString(), std::nullopt);
  EXPECT_EQ(r.ReadUri(), "https://example.invalid/x");
  auto date = r.ReadDateTime();
  EXPECT_EQ(date.Kind, DateTimeKind::Unspecified);
  EXPECT_EQ(date.Value, sys_days{2020y / 2 / 29} + 23h + 59min + 1234567us);
  EXPECT_EQ(r.ReadGeneric<std::vector<char16_t>>(), (std::vector<char16_t>{u'x', 0xD83D, 0xDE00}));
  // Shows that the reads above used up exactly what was written; a leftover byte would be returned
  // here and no exception thrown.
  EXPECT_THROW(r.ReadByte(), tarvolin::platform::EndOfStreamException);
}

TEST(ObjectBinaryReaderTests, ReadsARelativeUriOrNone) {
  // Presence byte 1, length 5 and the five characters of a/b/c, then a single presence byte 0 for
  // the absent value.
  MemoryStream stream(Bytes{0x01, 0x05, 'a', '/', 'b', '/', 'c', 0x00});
  ObjectBinaryReader r(stream);
  EXPECT_EQ(r.ReadUri(), "a/b/c");
  EXPECT_EQ(r.ReadUri(), std::nullopt);
}

TEST(ObjectBinaryReaderTests, AMissingObjectReadsAsNullAndConsumesOneByte) {
  // The second byte must stay unread, which the position check below confirms.
  MemoryStream stream(Bytes{0x00, 0x2A});
  ObjectBinaryReader r(stream);
  EXPECT_EQ(r.Read<HandWrittenRecord>(), nullptr);
  EXPECT_EQ(stream.Position(), 1);
}

TEST(ObjectBinaryReaderTests, ResolvesStoredTypeNamesOnlyThroughTheRegistry) {
  // Asking for the type registers its contract, which must happen before a stored name can be
  // resolved to it.
  TypeOf<DerivedRecord>();
  MemoryStream stream;
  {
    ObjectBinaryWriter w(stream);
    DerivedRecord r;
    r.Version = "2";
    // The flag stores the type name with the object, and the read below must pass the same flag to
    // expect it.
    w.Write(&r, true);
    w.Flush();
  }
  stream.SetPosition(0);
  ObjectBinaryReader reader(stream);
  auto read = reader.Read<HandWrittenRecord>(true);
  ASSERT_NE(dynamic_cast<DerivedRecord*>(read.get()), nullptr);
  EXPECT_EQ(read->Version, "2");

  // Builds a record by hand: presence bytes for the object and its type name, the name's length,
  // the name, and three zero bytes for the absent strings of HandWrittenRecord. The length is a
  // single byte, which works only for names shorter than 128 characters. The zeros are made by
  // count because a literal would end at the first one.
  auto withName = [](const std::string& name) {
    std::string text = std::string("\x01\x01") + static_cast<char>(name.size()) + name + std::string(3, '\0');
    return Bytes(text.begin(), text.end());
  };
  {
    MemoryStream s(withName("Tarvolin.Tests.DerivedRecord"));  // no library identity is fine
    ObjectBinaryReader r(s);
    EXPECT_NE(dynamic_cast<DerivedRecord*>(r.Read<HandWrittenRecord>(true).get()), nullptr);
  }
  {
    // This name is not registered, so it is refused as unknown and no type is looked up outside
    // the registry.
    MemoryStream s(withName("System.Diagnostics.Process, System"));
    ObjectBinaryReader r(s);
    EXPECT_THROW(r.Read<HandWrittenRecord>(true), tarvolin::platform::SerializationException);
  }
  {
    // Registered this time, so the name resolves, but the type does not derive from
    // HandWrittenRecord. That gives a different exception from the unknown name above.
    TypeOf<DescribedRecord>();
    MemoryStream s(withName("Tarvolin.Tests.DescribedRecord"));
    ObjectBinaryReader r(s);
    EXPECT_THROW(r.Read<HandWrittenRecord>(true), tarvolin::platform::InvalidCastException);
  }
}

namespace {

// One malformed input with the read call that must reject it. The error member selects the
// expected exception, and name identifies the case in a failure message.
struct BadCase {
  const char* name;
  Bytes bytes;
  std::function<void(ObjectBinaryReader&)> read;
  enum { Format, EndOfStream } error;
};

}  // namespace

TEST(ObjectBinaryReaderTests, RefusesMalformedDataBeforeAllocatingForIt) {
  // String lengths use seven bits per byte, lowest first. Four FF bytes and 07 give 2147483647,
  // far past the end, while a last byte of 0F sets all 32 bits and gives -1. A fifth byte that
  // still announces another is too long. Counts are four bytes, low byte first, so FF FF FF 7F is
  // also 2147483647. In the pair case the count is 1, but the four UTF-8 bytes need two char16_t
  // units.
  const std::vector<BadCase> cases = {
      {"boolean 2", {0x02}, [](auto& r) { r.ReadBoolean(); }, BadCase::Format},
      {"presence byte 7", {0x07, 0x00}, [](auto& r) { r.ReadString(); }, BadCase::Format},
      {"six-byte length",
       {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       [](auto& r) { r.ReadString(); },
       BadCase::Format},
      {"length past the end",
       {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07},
       [](auto& r) { r.ReadString(); },
       BadCase::Format},
      {"negative length",
       {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       [](auto& r) { r.ReadString(); },
       BadCase::Format},
      {"negative byte count",
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](auto& r) { r.template ReadGeneric<Bytes>(); },
       BadCase::Format},
      {"huge byte count",
       {0xFF, 0xFF, 0xFF, 0x7F, 1},
       [](auto& r) { r.template ReadGeneric<Bytes>(); },
       BadCase::Format},
      {"huge char count",
       {0xFF, 0xFF, 0xFF, 0x7F, 'a'},
       [](auto& r) { r.template ReadGeneric<std::vector<char16_t>>(); },
       BadCase::Format},
      {"pair across the count",
       {0x01, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80},
       [](auto& r) { r.template ReadGeneric<std::vector<char16_t>>(); },
       BadCase::Format},
      {"ticks out of range",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       [](auto& r) { r.ReadDateTime(); },
       BadCase::Format},
      {"truncated int", {0x01, 0x02}, [](auto& r) { r.ReadInt32(); }, BadCase::EndOfStream},
      {"truncated 7-bit length", {0x01, 0x80}, [](auto& r) { r.ReadString(); }, BadCase::EndOfStream},
      {"truncated char", {0xE2, 0x82}, [](auto& r) { r.ReadChar(); }, BadCase::EndOfStream},
  };
  for (const auto& c : cases) {
    // A fresh stream and reader per case, so bytes left by one failure cannot affect the next.
    MemoryStream stream(c.bytes);
    ObjectBinaryReader reader(stream);
    // Data that breaks the format and data that merely stops too early must stay distinguishable
    // by exception type.
    if (c.error == BadCase::Format)
      EXPECT_THROW(c.read(reader), tarvolin::platform::FormatException) << c.name;
    else
      EXPECT_THROW(c.read(reader), tarvolin::platform::EndOfStreamException) << c.name;
  }
}

TEST(ObjectBinaryReaderTests, ReadsInvalidUtf8AsReplacementCharacters) {
  // A present string of three bytes with an invalid FF in the middle, followed by a lone FF to be
  // read as a character.
  MemoryStream stream(Bytes{0x01, 0x03, 'a', 0xFF, 'b', 0xFF});
  ObjectBinaryReader r(stream);
  // The bad byte becomes U+FFFD, which is EF BF BD in UTF-8, and its neighbours survive. The
  // literal is split because b is a hex digit and would otherwise be taken into the last escape.
  EXPECT_EQ(r.ReadString(),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(r.ReadChar(), 0xFFFD);
}
