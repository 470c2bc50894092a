/*
 * Compares the MD5 entry points with known digests and checks the contract of the reusable
 * MD5Managed object. MD5Core and MD5Calculator hash in one call, while MD5Managed also takes a
 * message piece by piece: TransformBlock adds bytes, an empty TransformFinalBlock closes the
 * message, and Hash() then returns the digest. Pattern supplies reproducible input, and Hex and
 * Upper bring digests into the letter case that each entry point returns. The remaining tests
 * cover refused calls, range errors, disposal and text encodings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundation/hashing/MD5Calculator.h"
#include "foundation/hashing/MD5Core.h"
#include "foundation/hashing/MD5Managed.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

namespace tarvolin::foundation::hashing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the high four bits before the low four, so the byte 0xd4 becomes "d4". The lower-case
// digits match the reference strings.
std::string Hex(const Bytes& digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (auto b : digest) text += {Digits[b >> 4], Digits[b & 15]};
  return text;
}

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char may hold.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Byte i is (7i + 3) mod 256, giving 3, 10, 17 and, at i = 37, 262 mod 256 = 6. The values repeat
// only after 256 bytes, so neighbouring 64-byte blocks differ and a swapped or skipped block
// changes the digest.
Bytes Pattern(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return bytes;
}

struct TextCase {
  std::string input;
  std::string digest;
};

// The test suite of RFC 1321, appendix A.5.
const TextCase RfcCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Tests, EveryEntryPointMatchesTheReferenceDigests) {
  // One object serves the whole loop, so ComputeHash has to start from a clean state for each
  // input. GetHashString is the form that returns upper-case digits.
  MD5Managed md5;
  for (const auto& c : RfcCases) {
    EXPECT_EQ(MD5Calculator::GetMD5Hash(c.input), c.digest) << c.input;
    EXPECT_EQ(MD5Core::GetHashString(c.input), Upper(c.digest)) << c.input;
    EXPECT_EQ(Hex(MD5Core::GetHash(c.input)), c.digest) << c.input;
    EXPECT_EQ(Hex(md5.ComputeHash(Bytes(c.input.begin(), c.input.end()))), c.digest) << c.input;
  }
}

// MD5 appends one marker byte and an eight-byte length, then fills up to a multiple of 64. A
// message of 55 bytes just fits one block (55 + 9 = 64) and 56 needs a second; likewise 119 fits
// two blocks and 120 needs a third.
TEST(MD5Tests, LengthsAroundThePaddingBoundariesMatchTheReference) {
  // Digests from an independent MD5 implementation over Pattern(length).
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"},   {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {63, "a62f6d59e837867693f042f5b8f5a236"},   {64, "7160b8fb5e9e4023d549c3971fbaeead"},
      {65, "70bd662e7aefbda85a0f7244167b7897"},   {119, "e84905d4214f4d1ca56c2cdcc152b143"},
      {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},  {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
      {1000, "10046f077f2082ac19676b8079f1cb1a"},
  };
  MD5Managed md5;
  for (const auto& [length, digest] : cases) {
    const auto bytes = Pattern(length);
    EXPECT_EQ(Hex(MD5Core::GetHash(bytes)), digest) << length;
    EXPECT_EQ(Hex(md5.ComputeHash(bytes)), digest) << length;
  }
}

TEST(MD5Tests, OneObjectGivesTheSameDigestEveryTimeAndHashesRangesAndStreams) {
  MD5Managed md5;
  const auto whole = Pattern(1000);
  const auto first = md5.ComputeHash(whole);
  EXPECT_EQ(md5.ComputeHash(whole), first);
  EXPECT_EQ(md5.Hash(), first);
  EXPECT_EQ(md5.HashSize(), 128);

  // Ten bytes of 0xAA lie before the message and five of 0xBB after it (10 + 1000 + 5 = 1015), so
  // reading outside the given range would alter the digest.
  Bytes padded(1015, 0xBB);
  std::fill_n(padded.begin(), 10, std::uint8_t{0xAA});
  std::copy(whole.begin(), whole.end(), padded.begin() + 10);
  EXPECT_EQ(md5.ComputeHash(padded, 10, 1000), first);

  // 100000 bytes are 1562 full blocks and 32 bytes over, so the stream form must also carry a
  // partial block to the end.
  platform::io::MemoryStream stream(Pattern(100000));
  EXPECT_EQ(Hex(md5.ComputeHash(stream)), "59f08777fcd1aa2b8e0c8f892cfaae09");
}

TEST(MD5Tests, BlocksOfOddSizesGiveTheSameDigestAsTheWholeMessage) {
  const auto message = Pattern(1000);
  const auto expected = MD5Core::GetHash(message);
  // The sizes in each row add up to 1000. The row 63, 1, 936 completes a block with a single byte,
  // 64, 64, 872 stays on block boundaries at first, and the row with 0 shows that an empty piece
  // changes nothing.
  const std::vector<std::vector<int>> splits = {{1, 999}, {63, 1, 936}, {64, 64, 872}, {7, 13, 200, 0, 780}, {1000}};
  MD5Managed md5;
  for (const auto& split : splits) {
    // Starts a new message on the object that finished the previous row; without it, state from
    // that row could leak into this one.
    md5.Initialize();
    int offset = 0;
    for (int size : split) {
      EXPECT_EQ(md5.TransformBlock(message, offset, size, nullptr, 0), size);
      offset += size;
    }
    // The bytes have already gone in through TransformBlock, so the final call only closes the
    // message and returns an empty result.
    EXPECT_TRUE(md5.TransformFinalBlock(message, 0, 0).empty());
    EXPECT_EQ(md5.Hash(), expected);
  }
}

TEST(MD5Tests, UnsupportedCallsFailBeforeTheyConsumeInput) {
  auto message = Pattern(200);
  MD5Managed md5;
  md5.TransformBlock(message, 0, 100);

  Bytes other(200);
  // Both refused calls cover bytes 100 to 149. Had either one hashed them before throwing, they
  // would be counted twice and the digest at the end would differ from that of the 200-byte
  // message.
  EXPECT_THROW(md5.TransformBlock(message, 100, 50, &other, 0), platform::NotImplementedException);
  EXPECT_THROW(md5.TransformFinalBlock(message, 100, 50), platform::NotImplementedException);
  // The input buffer itself at the same offset is allowed as "output".
  md5.TransformBlock(message, 100, 100, &message, 100);
  md5.TransformFinalBlock(message, 0, 0);

  EXPECT_EQ(md5.Hash(), MD5Core::GetHash(message));
}

TEST(MD5Tests, HashIsRefusedWhileAMessageIsOpenOrBeforeAnyDigest) {
  MD5Managed md5;
  const auto message = Pattern(10);
  // Catches by hand because EXPECT_THROW checks the type of an exception but not its text.
  auto expectUnfinished = [&] {
    try {
      (void)md5.Hash();
      ADD_FAILURE() << "no exception";
    } catch (const platform::InvalidOperationException& error) {
      EXPECT_STREQ(error.what(), "Cryptographic unexpected operation exception - cryptography hash not yet finalized");
    }
  };
  expectUnfinished();
  md5.TransformBlock(message, 0, 10);
  // Ten bytes have gone in but no TransformFinalBlock has followed, so there is still no digest to
  // return.
  expectUnfinished();
}

TEST(MD5Tests, RangeChecksNameTheirParameterAndCarryTheirTexts) {
  const Bytes buffer(10);
  // The buffer holds 10 bytes. A count of 11 is wrong by itself, while 5 and 6 are each valid but
  // end at 11, which gives the offset-and-length text. Offset 11 fails even with a count of 0.
  struct Case {
    int offset;
    int count;
    const char* message;
    bool outOfRange;
  };
  const Case cases[] = {
      {-1, 1, "ArgumentOutOfRange_NeedNonNegNum", true},
      {0, -1, "Argument_InvalidValue", false},
      {0, 11, "Argument_InvalidValue", false},
      {5, 6, "Argument_InvalidOffLen", false},
      {11, 0, "Argument_InvalidOffLen", false},
  };
  MD5Managed md5;
  using Call = std::function<void(int, int)>;
  // The count 6 at offset 5 must fail on its range in TransformFinalBlock as well, so that check
  // has to precede the refusal of non-empty final blocks.
  const std::pair<const char*, Call> forms[] = {
      {"offset", [&](int o, int c) { md5.ComputeHash(buffer, o, c); }},
      {"inputOffset", [&](int o, int c) { md5.TransformBlock(buffer, o, c); }},
      {"inputOffset", [&](int o, int c) { md5.TransformFinalBlock(buffer, o, c); }},
  };
  for (const auto& [parameter, call] : forms) {
    for (const auto& c : cases) {
      try {
        call(c.offset, c.count);
        ADD_FAILURE() << parameter << " " << c.offset << "/" << c.count;
      } catch (const platform::ArgumentOutOfRangeException& error) {
        EXPECT_TRUE(c.outOfRange);
        EXPECT_EQ(error.ParamName(), parameter);
        // Compares only the start of the text, because this exception may add more after the
        // message; the other kind must match in full.
        EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
      } catch (const platform::ArgumentException& error) {
        EXPECT_FALSE(c.outOfRange) << parameter << " " << c.offset << "/" << c.count;
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
}

TEST(MD5Tests, NothingHashesAfterDisposeOrClear) {
  for (bool clear : {false, true}) {
    MD5Managed md5;
    const auto message = Pattern(10);
    // Produces a digest first, so that the later failure of Hash() comes from the disposal and not
    // from a missing digest.
    md5.ComputeHash(message);
    clear ? md5.Clear() : md5.Dispose();
    EXPECT_THROW(md5.ComputeHash(message), platform::ObjectDisposedException);
    EXPECT_THROW(md5.TransformBlock(message, 0, 1), platform::ObjectDisposedException);
    EXPECT_THROW(md5.TransformFinalBlock(message, 0, 0), platform::ObjectDisposedException);
    EXPECT_THROW((void)md5.Hash(), platform::ObjectDisposedException);
    platform::io::MemoryStream stream(message);
    EXPECT_THROW(md5.ComputeHash(stream), platform::ObjectDisposedException);
  }
  EXPECT_THROW(HashAlgorithm::Create(), platform::NotImplementedException);
  EXPECT_THROW(HashAlgorithm::Create("MD5"), platform::NotImplementedException);
}

TEST(MD5Tests, TextIsHashedInTheEncodingGiven) {
  // Ignores its argument and returns one fixed byte, so the expected digest can only come from
  // hashing the encoder's output and not the two bytes of the literal.
  TextEncoding latin1 = [](std::string_view) { return Bytes{0xE9}; };  // "é" in ISO 8859-1
  EXPECT_EQ(Hex(MD5Core::GetHash("\xC3\xA9", latin1)), "3406877694691ddd1dfb0aca54681407");
  EXPECT_EQ(MD5Core::GetHashString("\xC3\xA9", latin1), Upper("3406877694691ddd1dfb0aca54681407"));
  EXPECT_NE(MD5Core::GetHashString("\xC3\xA9"), MD5Core::GetHashString("\xC3\xA9", latin1));

  // An empty TextEncoding counts as a null argument. The message must point to the overload
  // without an encoding that belongs to the method called, so each entry carries its own name.
  const std::pair<std::function<void()>, std::string> nulls[] = {
      {[] { MD5Core::GetHash("x", TextEncoding{}); }, "GetHash(string)"},
      {[] { MD5Core::GetHashString("x", TextEncoding{}); }, "GetHashString(string)"},
  };
  for (const auto& [call, overload] : nulls) {
    try {
      call();
      ADD_FAILURE() << overload;
    } catch (const platform::ArgumentNullException& error) {
      EXPECT_EQ(error.ParamName(), "encoding");
      EXPECT_NE(std::string(error.what()).find("Consider using the " + overload + " overload to use UTF8 Encoding"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tarvolin::foundation::hashing
