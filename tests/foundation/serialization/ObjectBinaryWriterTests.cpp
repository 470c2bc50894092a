/*
 * Checks the exact bytes that ObjectBinaryWriter produces, so a change to the stored format shows
 * up as a failing test. Most tests hand a callback to Written, which runs it against a fresh
 * writer over a memory stream and returns the bytes after a flush. A table covers single values,
 * strings, arrays and objects, while separate tests cover longer lengths, type names, refused
 * types and disposal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "BinaryTestModels.h"
#include "SerializationTestModels.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::io::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The flush must come before ToArray because the writer buffers: without it the last bytes could
// still sit in the writer. An exception from the callback passes through to the caller, which the
// tests for refused types rely on.
Bytes Written(const std::function<void(ObjectBinaryWriter&)>& write) {
  MemoryStream stream;
  ObjectBinaryWriter writer(stream);
  write(writer);
  writer.Flush();
  return stream.ToArray();
}

struct LayoutCase {
  const char* name;
  std::function<void(ObjectBinaryWriter&)> write;
  Bytes expected;
};

}  // namespace

TEST(ObjectBinaryWriterTests, WritesEachFormInItsByteLayout) {
  // Fixed-width numbers are little-endian. Strings, URIs and objects start with a presence byte,
  // so a missing string is 00 while an empty one is 01 00, its length being zero.
  const std::vector<LayoutCase> cases = {
      {"true", [](auto& w) { w.Write(true); }, {0x01}},
      {"int16", [](auto& w) { w.Write(std::int16_t{-2}); }, {0xFE, 0xFF}},
      {"uint32", [](auto& w) { w.Write(std::uint32_t{0x01020304}); }, {0x04, 0x03, 0x02, 0x01}},
      {"int64", [](auto& w) { w.Write(std::int64_t{1}); }, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"float", [](auto& w) { w.Write(1.5f); }, {0x00, 0x00, 0xC0, 0x3F}},
      {"double", [](auto& w) { w.Write(1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"ascii char", [](auto& w) { w.Write(u'A'); }, {0x41}},
      {"three-byte char", [](auto& w) { w.Write(u'\u20AC'); }, {0xE2, 0x82, 0xAC}},
      {"lone surrogate", [](auto& w) { w.Write(char16_t{0xD800}); }, {0xEF, 0xBF, 0xBD}},
      {"surrogate pair run",
       [](auto& w) { w.WriteChars(std::u16string_view(u"\U0001F600")); },
       {0xF0, 0x9F, 0x98, 0x80}},
      {"string AB", [](auto& w) { w.Write("AB"); }, {0x01, 0x02, 0x41, 0x42}},
      {"missing string", [](auto& w) { w.Write(std::optional<std::string>()); }, {0x00}},
      {"empty string", [](auto& w) { w.Write(std::string()); }, {0x01, 0x00}},
      {"uri", [](auto& w) { w.WriteUri("a/b/c"); }, {0x01, 0x05, 'a', '/', 'b', '/', 'c'}},
      {"missing uri", [](auto& w) { w.WriteUri(std::nullopt); }, {0x00}},
      {"7-bit 16384", [](auto& w) { w.Write7BitEncodedInt(16384); }, {0x80, 0x80, 0x01}},
      {"7-bit -1", [](auto& w) { w.Write7BitEncodedInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"generic int32", [](auto& w) { w.WriteGeneric(std::int32_t{1}); }, {0x01, 0x00, 0x00, 0x00}},
      {"generic byte array",
       [](auto& w) {
         // An array is led by its element count as a four-byte integer, with no presence byte in
         // front.
         w.WriteGeneric(Bytes{7, 8});
       },
       {0x02, 0x00, 0x00, 0x00, 0x07, 0x08}},
      {"generic char array",
       [](auto& w) {
         // The count is of characters, not bytes: it says two, yet three bytes follow because the
         // second character takes C3 A9 in UTF-8.
         w.WriteGeneric(std::vector<char16_t>{u'a', u'\u00e9'});
       },
       {0x02, 0x00, 0x00, 0x00, 'a', 0xC3, 0xA9}},
      {"generic float", [](auto& w) { w.WriteGeneric(1.5f); }, {0x00, 0x00, 0xC0, 0x3F}},
      {"generic string", [](auto& w) { w.WriteGeneric(std::string("AB")); }, {0x01, 0x02, 0x41, 0x42}},
      {"missing object", [](auto& w) { w.Write(static_cast<const IBinarySerializable*>(nullptr)); }, {0x00}},
      {"object",
       [](auto& w) {
         // The first 01 marks the object as present, 01 01 41 is "A", 01 01 31 is "1", and the
         // closing 00 is a string left unset.
         HandWrittenRecord r;
         r.ProductName = "A";
         r.Version = "1";
         w.Write(&r);
       },
       {0x01, 0x01, 0x01, 0x41, 0x01, 0x01, 0x31, 0x00}},
      {"described object",
       [](auto& w) {
         // A record described by a contract must give the same eight bytes as the hand-written one
         // above.
         DescribedRecord r;
         r.ProductName = "A";
         r.Version = "1";
         w.WriteGeneric(r);
       },
       {0x01, 0x01, 0x01, 0x41, 0x01, 0x01, 0x31, 0x00}},
      {"empty described object",
       [](auto& w) { w.WriteGeneric(DescribedRecord{}); },
       {0x01, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(ObjectBinaryWriterTests, PrefixesA200CharacterStringWithATwoByteLength) {
  // 200 is 128 + 72, so the low seven bits with the continuation bit give 0xC8 and the rest gives
  // 0x01. One presence byte, two length bytes and 200 characters make 203.
  auto bytes = Written([](auto& w) { w.Write(std::string(200, 'x')); });
  ASSERT_EQ(bytes.size(), 203u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0xC8);
  EXPECT_EQ(bytes[2], 0x01);
}

TEST(ObjectBinaryWriterTests, StoresTheRealTypeNameOnlyWhenAsked) {
  DerivedRecord r;
  TypeOf<DerivedRecord>();
  auto bytes = Written([&](auto& w) { w.Write(&r, true); });
  std::string expectedName =
      "Tarvolin.Tests.DerivedRecord, DeriziVazoviz.Shared, Version=1.0.0.8, Culture=neutral, "
      "PublicKeyToken=null";
  // The name's length fits one byte only while it stays below 128. The three zeros are unset
  // strings, added by count because a literal would end at its first zero.
  std::string expected =
      std::string("\x01\x01") + static_cast<char>(expectedName.size()) + expectedName + std::string(3, '\0');
  EXPECT_EQ(bytes, Bytes(expected.begin(), expected.end()));
}

TEST(ObjectBinaryWriterTests, FailsForTypesWithoutSelectorAndKeepsFailing) {
  // The second round shows that a failed lookup is not remembered as a success.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Written([](auto& w) { w.WriteGeneric(DateTime{}); });
      FAIL() << "a date has no selector";
    } catch (const tarvolin::platform::NotSupportedException& e) {
      EXPECT_EQ(e.Message(),
                "The type tarvolin::platform::DateTime must implement "
                "DeriziVazoviz.Core.Serialization.IBinarySerializable interface.");
    }
  }
  // An enum is refused too, rather than written as its underlying integer.
  EXPECT_THROW(Written([](auto& w) { w.WriteGeneric(Kind::Pack); }),
               tarvolin::platform::NotSupportedException);
}

TEST(ObjectBinaryWriterTests, DisposeFlushesAndClosesTheStreamOnce) {
  MemoryStream stream;
  ObjectBinaryWriter writer(stream);
  writer.Write(std::int32_t{5});
  EXPECT_EQ(stream.Length(), 0);  // still buffered
  writer.Dispose();
  EXPECT_TRUE(stream.IsDisposed());
  writer.Dispose();
  EXPECT_THROW(writer.Write(true), tarvolin::platform::ObjectDisposedException);
}
