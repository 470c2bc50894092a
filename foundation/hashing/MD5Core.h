// MD5Core: the MD5 block engine (RFC 1321) and one-shot digests of byte arrays and text. Stateless;
// MD5Managed builds the incremental form on top of it. Text is UTF-8 unless the caller passes an
// encoder of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hashing/ABCDStruct.h"

namespace tarvolin::foundation::hashing {

/// Turns text into the bytes to hash.
using TextEncoding = std::function<std::vector<std::uint8_t>(std::string_view)>;

class MD5Core {
 public:
  MD5Core() = delete;

  /// The 16-byte digest of `input`.
  static std::vector<std::uint8_t> GetHash(std::span<const std::uint8_t> input);
  /// The digest of the UTF-8 bytes of `input` (no byte-order mark).
  static std::vector<std::uint8_t> GetHash(std::string_view input);
  /// The digest of `input` encoded by `encoding`; ArgumentNullException "encoding" for an empty one.
  static std::vector<std::uint8_t> GetHash(std::string_view input, const TextEncoding& encoding);

  /// The digest as 32 upper-case hexadecimal digits.
  static std::string GetHashString(std::span<const std::uint8_t> input);
  static std::string GetHashString(std::string_view input);
  static std::string GetHashString(std::string_view input, const TextEncoding& encoding);

  /// Processes the 64 bytes of `input` at `index` into `abcd`.
  static void GetHashBlock(std::span<const std::uint8_t> input, ABCDStruct& abcd, std::size_t index);
  /// Pads the last `count` (< 64) bytes at `index` with the message's `length` in bits, processes the
  /// one or two final blocks and returns the digest.
  static std::vector<std::uint8_t> GetHashFinalBlock(std::span<const std::uint8_t> input, std::size_t index,
                                                     std::size_t count, ABCDStruct abcd, std::int64_t length);
  /// The sixteen little-endian words of the block at `index`.
  static std::array<std::uint32_t, 16> Converter(std::span<const std::uint8_t> input, std::size_t index);
};

}  // namespace tarvolin::foundation::hashing
