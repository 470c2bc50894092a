/*
 * Holds Base64 to an exact round trip in both directions and to strict decoding, where malformed
 * text throws instead of being repaired.
 */
#include "platform/core/Base64.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform {
namespace {

TEST(Base64Tests, EncodesTheReferenceVectorsAndDecodesThemBack) {
  // RFC 4648 section 10.
  const std::pair<std::string, std::string> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(Base64::Encode(bytes), encoded);
    EXPECT_EQ(Base64::Decode(encoded), bytes);
  }
  // 256 is 85 * 3 + 1, so beyond covering every byte value this ends on a one-byte group, which
  // takes two padding characters.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const auto text = Base64::Encode(all);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64::Decode(text), all);
}

TEST(Base64Tests, RefusesTextThatIsNotPaddedStandardBase64) {
  // Short padding, data after padding, the URL-safe - and _, and a space are all refused.
  for (const char* text : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9-", "Zm9_", "Zm 9"}) {
    EXPECT_THROW(Base64::Decode(text), FormatException) << text;
  }
}

}  // namespace
}  // namespace tarvolin::platform
