/*
 * Pins down how a cache key becomes a file name: forbidden characters are dropped, the rest is
 * escaped twice, and a name too long for the path is replaced by its MD5. The second argument is
 * the length of the local folder's path, which matters only for that last step.
 */
#include "foundation/cache/detail/CacheKeys.h"

#include <gtest/gtest.h>

#include "foundation/hashing/MD5Calculator.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::cache::detail {
namespace {

TEST(CacheKeysTests, DropsForbiddenCharactersAndEscapesTheRestTwice) {
  // In the first case "?" is dropped, the first pass turns the space into %20 and keeps "=" and
  // "&", and the second escapes those two and the percent sign, giving %2520. Names of just one or
  // two dots are escaped because they would mean a folder.
  const std::pair<std::string, std::string> cases[] = {
      {"api?id=7&x y", "apiid%3D7%26x%2520y"},
      {"a/b", "ab"},
      {"ab", "ab"},
      {"C:\\dir\\file*.txt", "Cdirfile.txt"},
      {"tab\there", "tabhere"},
      {"100%", "100%2525"},
      {"caf\xC3\xA9", "caf%25C3%25A9"},
      {"(x)[y]", "%28x%29%5By%5D"},
      {"A-Z_a.z~0", "A-Z_a.z~0"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"./.", "%2E%2E"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(ConvertCacheKey(key, 20), name) << key;
}

TEST(CacheKeysTests, AKeyWithNothingLeftIsRefused) {
  for (const char* key : {"", "///", "?*:", "\x01\x02"}) {
    try {
      ConvertCacheKey(key, 20);
      ADD_FAILURE() << key;
    } catch (const platform::ArgumentException& error) {
      EXPECT_EQ(error.ParamName(), "cacheKey");
    }
  }
}

TEST(CacheKeysTests, ANameThatMakesThePathTooLongBecomesItsMD5) {
  const std::size_t folder = 100;  // characters in the local folder's full path
  // With a folder of 100 this is 152: 100 + 7 + 152 = 259 stays below 260, and one more character
  // reaches it.
  const std::size_t fits = 260 - folder - 7 - 1;
  const std::string shortKey(fits, 'k');
  const std::string longKey(fits + 1, 'k');
  EXPECT_EQ(ConvertCacheKey(shortKey, folder), shortKey);
  EXPECT_EQ(ConvertCacheKey(longKey, folder), hashing::MD5Calculator::GetMD5Hash(longKey));
  // The length counted is the escaped one.
  const std::string spaces(60, ' ');
  // Sixty spaces would fit as they are, but each becomes "%2520", so the name has 300 characters.
  // The hash is taken over that escaped text.
  EXPECT_EQ(ConvertCacheKey(spaces, folder), hashing::MD5Calculator::GetMD5Hash(EscapeUri(EscapeUri(spaces, true), false)));
}

}  // namespace
}  // namespace tarvolin::foundation::cache::detail
