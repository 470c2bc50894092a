/*
 * Filters a cache key byte by byte, passes it through EscapeUri twice, then tests the dot names
 * and the length on the escaped result. Nothing is kept between calls, so the same key and folder
 * length give the same name.
 */
#include "foundation/cache/detail/CacheKeys.h"

#include "foundation/hashing/MD5Calculator.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::cache::detail {

namespace {

constexpr std::size_t MaxFullPathLength = 260;
constexpr std::string_view CacheFolderPrefix = "/Cache/";

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsReserved(unsigned char c) { return std::string_view(":/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos; }

bool IsInvalidInFileName(unsigned char c) {
  return c < 32 || std::string_view("\"<>|:*?\\/").find(static_cast<char>(c)) != std::string_view::npos;
}

/// Length in characters (UTF-8 code points; a stray byte counts as one).
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

std::string EscapeUri(std::string_view text, bool keepReserved) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (unsigned char c : text) {
    if (IsUnreserved(c) || (keepReserved && IsReserved(c))) {
      escaped.push_back(static_cast<char>(c));
    } else {
      // Multi-byte characters are escaped byte by byte: the bytes C3 A9 give %C3%A9.
      escaped += {'%', Digits[c >> 4], Digits[c & 0x0F]};
    }
  }
  return escaped;
}

std::string ConvertCacheKey(std::string_view cacheKey, std::size_t localFolderPathLength) {
  std::string kept;
  kept.reserve(cacheKey.size());
  for (unsigned char c : cacheKey)
    if (!IsInvalidInFileName(c)) kept.push_back(static_cast<char>(c));
  // The second pass also escapes the percent signs of the first: a space becomes %20, then %2520,
  // while & passes the first and ends as %26.
  std::string key = EscapeUri(EscapeUri(kept, true), false);
  if (key.empty()) throw platform::ArgumentException("The cache key leaves no file name.", "cacheKey");
  // Dots survive both passes, so these names are replaced afterwards, where the new % is not
  // escaped again.
  if (key == ".") key = "%2E";
  if (key == "..") key = "%2E%2E";
  // With a folder path of 100, a 152-character key gives 259 and stays; 153 gives 260 and is
  // hashed.
  if (localFolderPathLength + CacheFolderPrefix.size() + CharacterCount(key) >= MaxFullPathLength)
    key = hashing::MD5Calculator::GetMD5Hash(key);
  return key;
}

}  // namespace tarvolin::foundation::cache::detail
