/*
 * Checks the conversions between text, bytes and streams, and the gzip wrappers, entirely on
 * memory streams. Ownership is a recurring point: reading a text closes its stream, and disposing
 * a gzip stream closes the one beneath it. Writing a text instead leaves the stream open and
 * rewound. Position matters as well, since some calls start at the beginning and others at the
 * current position.
 */
#include <gtest/gtest.h>

#include "foundation/files/ByteArrayExtension.h"
#include "foundation/files/GZipStreamProvider.h"
#include "foundation/files/StreamExtentions.h"
#include "foundation/files/StringExtensions.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace tarvolin::foundation::files;
using namespace tarvolin::platform;
using io::MemoryStream;

namespace {
// Builds a stream from raw byte values followed by text, so zero bytes and invalid sequences can
// be given exactly.
std::shared_ptr<MemoryStream> StreamOf(std::initializer_list<int> bytes, const std::string& tail = {}) {
  std::vector<std::uint8_t> data;
  for (int b : bytes) data.push_back(static_cast<std::uint8_t>(b));
  data.insert(data.end(), tail.begin(), tail.end());
  return std::make_shared<MemoryStream>(data);
}
}  // namespace

TEST(StreamExtentionsTests, TextBecomesAStreamAtItsStart) {
  // Empty text gives a null stream, not an empty one, so callers have to expect null.
  EXPECT_EQ(StringExtensions::ToStreamAsync("").Get(), nullptr);
  EXPECT_EQ(StreamExtentions::GetStream("").Get(), nullptr);
  auto stream = StringExtensions::ToStreamAsync("Grüße").Get();
  ASSERT_NE(stream, nullptr);
  // The length counts UTF-8 bytes: ü and ß take two each, so five characters make seven bytes.
  EXPECT_EQ(stream->Length(), 7);
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_FALSE(stream->IsDisposed());
}

TEST(StreamExtentionsTests, GetStringAsyncReadsTheWholeTextAndClosesTheStream) {
  auto stream = std::make_shared<MemoryStream>(std::string_view("whole text"));
  // Moving to the end first shows that GetStringAsync rewinds before reading. GetString, below,
  // starts at the current position 5 and returns just "rest".
  stream->Seek(0, io::SeekOrigin::End);
  EXPECT_EQ(StreamExtentions::GetStringAsync(stream).Get(), "whole text");
  EXPECT_TRUE(stream->IsDisposed());
  EXPECT_EQ(StreamExtentions::GetStringAsync(nullptr).Get(), "");
  EXPECT_EQ(StreamExtentions::GetString(nullptr), "");

  auto partly = std::make_shared<MemoryStream>(std::string_view("skip-rest"));
  partly->SetPosition(5);
  EXPECT_EQ(StreamExtentions::GetString(partly), "rest");
  EXPECT_TRUE(partly->IsDisposed());
}

TEST(StreamExtentionsTests, ReadsEveryByteOrderMarkAndRepairsBrokenUtf8) {
  // The UTF-32 little-endian mark begins with the two bytes of the UTF-16 one, so the longer mark
  // has to be tested first. In the UTF-16 row the surrogates D83D and DE00 combine to U+1F600,
  // four bytes in UTF-8. In the broken row, the stray FF and the unfinished C3 each become U+FFFD.
  struct Case {
    const char* name;
    std::shared_ptr<MemoryStream> stream;
    std::string text;
  } cases[] = {
      {"utf-8 mark", StreamOf({0xEF, 0xBB, 0xBF}, "abc"), "abc"},
      {"utf-16 le", StreamOf({0xFF, 0xFE, 'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}),
       "h\xC3\xA9\xF0\x9F\x98\x80"},
      {"utf-16 be", StreamOf({0xFE, 0xFF, 0, 'h', 0, 'i'}), "hi"},
      {"utf-32 le", StreamOf({0xFF, 0xFE, 0, 0, 'x', 0, 0, 0}), "x"},
      {"utf-32 be", StreamOf({0, 0, 0xFE, 0xFF, 0, 0, 0, 'y'}), "y"},
      {"no mark", StreamOf({}, "plain \xC3\xA9"), "plain \xC3\xA9"},
      {"broken utf-8", StreamOf({'a', 0xFF, 'b', 0xC3}),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"empty", StreamOf({}), ""},
  };
  for (auto& c : cases) EXPECT_EQ(StreamExtentions::GetStringAsync(c.stream).Get(), c.text) << c.name;
}

TEST(StreamExtentionsTests, WriteStringWritesOverTheStartAndRewinds) {
  MemoryStream stream(std::string_view("wxyz"));
  StreamExtentions::WriteString(stream, "ab");
  // Nothing is cut off: two bytes replace "wx" and "yz" remains.
  EXPECT_EQ(stream.ToString(), "abyz");
  EXPECT_EQ(stream.Position(), 0);
  auto shared = std::make_shared<MemoryStream>(std::string_view("12345"));
  shared->SetPosition(3);
  // The async form writes from the current position, so "123" stays and "45" is replaced, before
  // it rewinds as well.
  StreamExtentions::WriteStringAsync(shared, "ab").Get();
  EXPECT_EQ(shared->ToString(), "123ab");
  EXPECT_EQ(shared->Position(), 0);
}

TEST(StreamExtentionsTests, ByteArrayCloneCopiesAndRefusesNull) {
  std::vector<std::uint8_t> empty;
  EXPECT_TRUE(ByteArrayExtension::Clone(&empty).empty());
  std::vector<std::uint8_t> bytes{1, 2, 3};
  auto copy = ByteArrayExtension::Clone(&bytes);
  // Changing the source after cloning shows that the copy has its own storage.
  bytes[0] = 9;
  EXPECT_EQ(copy, (std::vector<std::uint8_t>{1, 2, 3}));
  try {
    ByteArrayExtension::Clone(nullptr);
    FAIL();
  } catch (const ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "array");
  }
}

TEST(GZipStreamProviderTests, RoundTripsAndWritesRealGzip) {
  GZipStreamProvider provider;
  auto sink = std::make_shared<MemoryStream>();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  {
    auto compressor = provider.GetCompressedStream(sink);
    compressor->Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Disposing completes the gzip data and closes the sink; the sink's bytes can still be read
    // through ToArray afterwards.
    compressor->Dispose();
  }
  EXPECT_TRUE(sink->IsDisposed());
  // Concatenated members read as one text, the way gzip itself reads them.
  auto packed = sink->ToArray();
  ASSERT_GT(packed.size(), 10u);
  // 1F 8B are the identifying bytes at the start of gzip data.
  EXPECT_EQ(packed[0], 0x1F);
  EXPECT_EQ(packed[1], 0x8B);
  auto twice = packed;
  twice.insert(twice.end(), packed.begin(), packed.end());
  auto source = std::make_shared<MemoryStream>(twice, false);
  auto decompressor = provider.GetDecompressedStream(source);
  auto bytes = decompressor->ReadToEnd();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text + text);
  decompressor->Dispose();
  EXPECT_TRUE(source->IsDisposed());
  EXPECT_THROW(provider.GetCompressedStream(nullptr), ArgumentNullException);
  EXPECT_THROW(provider.GetDecompressedStream(nullptr), ArgumentNullException);
}

TEST(GZipStreamProviderTests, CorruptOrTruncatedDataIsAnErrorNotAShortText) {
  GZipStreamProvider provider;
  auto sink = std::make_shared<MemoryStream>();
  auto compressor = provider.GetCompressedStream(sink);
  std::string text(5000, 'z');
  compressor->Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  compressor->Dispose();
  auto packed = sink->ToArray();

  // A gzip member ends with eight bytes of checksum and length. Cutting six leaves the compressed
  // data whole, so the error has to come from the incomplete trailer.
  auto truncated = std::vector<std::uint8_t>(packed.begin(), packed.end() - 6);
  EXPECT_THROW(provider.GetDecompressedStream(std::make_shared<MemoryStream>(truncated))->ReadToEnd(),
               IOException);
  auto corrupt = packed;
  // The fixed gzip header takes ten bytes, so flipping index 12 damages what follows it and leaves
  // the identifying bytes intact.
  corrupt[12] ^= 0xFF;
  EXPECT_THROW(provider.GetDecompressedStream(std::make_shared<MemoryStream>(corrupt))->ReadToEnd(),
               IOException);
  // A source with no bytes at all counts as empty text, not as truncated data.
  EXPECT_TRUE(provider.GetDecompressedStream(std::make_shared<MemoryStream>())->ReadToEnd().empty());
}
