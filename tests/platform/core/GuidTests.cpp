/*
 * Checks generated identifiers for form and uniqueness, and parsing for strictness, with TryParse
 * and Parse refusing the same texts in their own ways.
 */
#include "platform/core/Guid.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform {
namespace {

TEST(GuidTests, NewGuidsAreRandomVersionFourInTheThirtySixCharacterForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto text = Guid::NewGuid().ToString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[8], '-');
    EXPECT_EQ(text[13], '-');
    // Index 14 opens the third group (8 digits, dash, 4 digits, dash) and holds the version.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(GuidTests, ParsesItsOwnTextAndRefusesAnythingElse) {
  const auto guid = Guid::NewGuid();
  EXPECT_EQ(Guid::Parse(guid.ToString()), guid);
  // Upper case is accepted on input but written back in lower case.
  EXPECT_EQ(Guid::Parse("0123ABCD-4567-89ab-cdef-0123456789AB").ToString(), "0123abcd-4567-89ab-cdef-0123456789ab");
  // Includes one digit too few, one too many, a wrong separator and the non-hex digit g.
  for (const char* text : {"", "not-a-guid", "0123abcd-4567-89ab-cdef-0123456789a", "0123abcd-4567-89ab-cdef-0123456789abc",
                           "0123abcd+4567-89ab-cdef-0123456789ab", "0123abcg-4567-89ab-cdef-0123456789ab"}) {
    EXPECT_FALSE(Guid::TryParse(text).has_value()) << text;
    EXPECT_THROW(Guid::Parse(text), FormatException) << text;
  }
  EXPECT_TRUE(Guid().IsEmpty());
  EXPECT_EQ(Guid().ToString(), "00000000-0000-0000-0000-000000000000");
}

}  // namespace
}  // namespace tarvolin::platform
