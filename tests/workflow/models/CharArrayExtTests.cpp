/*
 * Checks that a slice runs from a start index up to an exclusive end, that a negative end counts
 * back from the end of the array, and that a null array or bounds outside it throw instead of
 * being clamped.
 */
#include "workflow/models/CharArrayExt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exceptions.h"

using namespace tarvolin::workflow;

namespace {
std::string Text(const std::vector<char>& chars) { return std::string(chars.begin(), chars.end()); }
}  // namespace

TEST(CharArrayExtTests, SlicesFromStartUpToEnd) {
  const std::vector<char> source{'a', 'r', 'c', 'h', 'i', 'v', 'e'};
  EXPECT_EQ(Text(CharArrayExt::Slice(&source, 0, 4)), "arch");
  EXPECT_EQ(Text(CharArrayExt::Slice(&source, 4, 7)), "ive");
  // The end of -2 resolves to 7 - 2 = 5, so indexes 2 to 4 are taken.
  EXPECT_EQ(Text(CharArrayExt::Slice(&source, 2, -2)), "chi");
  EXPECT_EQ(Text(CharArrayExt::Slice(&source, 3, 3)), "");
}

TEST(CharArrayExtTests, RefusesAMissingArrayAndBoundsOutsideIt) {
  try {
    CharArrayExt::Slice(nullptr, 0, 0);
    FAIL() << "expected a failure";
  } catch (const tarvolin::platform::ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "source");
  }
  const std::vector<char> source{'a', 'b'};
  EXPECT_THROW(CharArrayExt::Slice(&source, 0, 3), tarvolin::platform::ArgumentOutOfRangeException);
  EXPECT_THROW(CharArrayExt::Slice(&source, -1, 1), tarvolin::platform::ArgumentOutOfRangeException);
  EXPECT_THROW(CharArrayExt::Slice(&source, 2, 1), tarvolin::platform::ArgumentOutOfRangeException);
  // With two elements an end of -3 resolves to -1, which still lies before the array.
  EXPECT_THROW(CharArrayExt::Slice(&source, 0, -3), tarvolin::platform::ArgumentOutOfRangeException);
}
