/*
 * Computes MD5 by folding a message into four chaining words, 64 bytes at a time. The one-shot
 * GetHash runs GetHashBlock over the full blocks and hands the remainder to GetHashFinalBlock,
 * which pads it and writes out the digest; the text forms first turn their input into bytes. An
 * incremental caller can use the same two block methods, keeping the chaining words and the total
 * length itself. Both end in ProcessBlock, where the 64 mixing steps are done.
 */
#include "foundation/hashing/MD5Core.h"

#include <bit>
#include <cstring>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::hashing {

namespace {

// floor(abs(sin(i + 1)) * 2^32), RFC 1321 section 3.4.
constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left-rotation for each step: a row serves one round of 16 steps and repeats its four amounts.
constexpr int Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Reads 64 bytes as little-endian words. Shifting single bytes makes the result independent of the
// host's byte order and of the block's alignment: 01 02 03 04 becomes 0x04030201.
std::array<std::uint32_t, 16> Words(const std::uint8_t* block) {
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t* p = block + i * 4;
    words[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  return words;
}

void ProcessBlock(const std::uint8_t* block, ABCDStruct& abcd) {
  const auto x = Words(block);
  // The steps work on copies, since the incoming values are needed again for the additions at the
  // end.
  std::uint32_t a = abcd.A, b = abcd.B, c = abcd.C, d = abcd.D;
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // Each round visits all sixteen words once in its own order. Here step 16 takes word 1 (81 %
      // 16) and step 17 takes word 6 (86 % 16); the next round starts at word 5, the last at word
      // 0.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // Worked out before the four variables move on, because it needs their old values. The
    // unsigned additions wrap modulo 2^32, as MD5 requires.
    std::uint32_t next = b + std::rotl(a + f + K[i] + x[g], Shift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding the block's result to the incoming state chains it to the blocks before it.
  abcd.A += a;
  abcd.B += b;
  abcd.C += c;
  abcd.D += d;
}

// Appends the low byte first, so 0x67452301 is written as 01 23 45 67.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

std::string Hex(const std::vector<std::uint8_t>& digest) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(digest.size() * 2);
  for (auto byte : digest) {
    text.push_back(Digits[byte >> 4]);
    text.push_back(Digits[byte & 0x0F]);
  }
  return text;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::vector<std::uint8_t> MD5Core::GetHash(std::span<const std::uint8_t> input) {
  ABCDStruct abcd = ABCDStruct::Initial();
  std::size_t index = 0;
  // A 130-byte input is processed at 0 and 64 and leaves 2 bytes; a 64-byte input leaves none, and
  // the final call still adds a padding block.
  while (input.size() - index >= 64) {
    GetHashBlock(input, abcd, index);
    index += 64;
  }
  return GetHashFinalBlock(input, index, input.size() - index, abcd, static_cast<std::int64_t>(input.size()) * 8);
}

std::vector<std::uint8_t> MD5Core::GetHash(std::string_view input) { return GetHash(Bytes(input)); }

std::vector<std::uint8_t> MD5Core::GetHash(std::string_view input, const TextEncoding& encoding) {
  // Checked first because calling an empty std::function would throw std::bad_function_call
  // instead.
  if (!encoding)
    throw platform::ArgumentNullException(
        "encoding",
        "Unable to calculate hash over a string without a default encoding. Consider using the GetHash(string) "
        "overload to use UTF8 Encoding");
  return GetHash(encoding(input));
}

std::string MD5Core::GetHashString(std::span<const std::uint8_t> input) { return Hex(GetHash(input)); }

std::string MD5Core::GetHashString(std::string_view input) { return Hex(GetHash(input)); }

std::string MD5Core::GetHashString(std::string_view input, const TextEncoding& encoding) {
  if (!encoding)
    throw platform::ArgumentNullException(
        "encoding",
        "Unable to calculate hash over a string without a default encoding. Consider using the GetHashString(string) "
        "overload to use UTF8 Encoding");
  return Hex(GetHash(encoding(input)));
}

void MD5Core::GetHashBlock(std::span<const std::uint8_t> input, ABCDStruct& abcd, std::size_t index) {
  // The index is compared first, so the unsigned subtraction after it cannot wrap round to a large
  // number.
  if (index > input.size() || input.size() - index < 64)
    throw platform::ArgumentException("Argument_InvalidOffLen");
  ProcessBlock(input.data() + index, abcd);
}

// The chaining words come by value, so finishing does not change the caller's copy.
std::vector<std::uint8_t> MD5Core::GetHashFinalBlock(std::span<const std::uint8_t> input, std::size_t index,
                                                     std::size_t count, ABCDStruct abcd, std::int64_t length) {
  if (count >= 64 || index > input.size() || input.size() - index < count)
    throw platform::ArgumentException("Argument_InvalidOffLen");
  // The tail, the 0x80 marker, zeros, and the bit length: one block when the length still fits after
  // the marker (count < 56), two otherwise.
  std::uint8_t working[128] = {};
  if (count > 0) std::memcpy(working, input.data() + index, count);
  working[count] = 0x80;
  // 55 bytes, the marker and the 8 length bytes fill exactly 64. With 56 bytes the marker would
  // sit where the length begins, so a second block is used and the length goes to bytes 120 to
  // 127.
  const std::size_t total = count < 56 ? 64 : 128;
  const auto bits = static_cast<std::uint64_t>(length);
  // The bit length goes in low byte first: 1040 bits (0x410) are stored as 10 04 and six zeros.
  for (int i = 0; i < 8; ++i) working[total - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  ProcessBlock(working, abcd);
  if (total == 128) ProcessBlock(working + 64, abcd);

  std::vector<std::uint8_t> digest;
  digest.reserve(16);
  PutWord(digest, abcd.A);
  PutWord(digest, abcd.B);
  PutWord(digest, abcd.C);
  PutWord(digest, abcd.D);
  return digest;
}

std::array<std::uint32_t, 16> MD5Core::Converter(std::span<const std::uint8_t> input, std::size_t index) {
  if (index > input.size() || input.size() - index < 64)
    throw platform::ArgumentException("Argument_InvalidOffLen");
  return Words(input.data() + index);
}

}  // namespace tarvolin::foundation::hashing
