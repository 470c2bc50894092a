/*
 * Checks the clock text made from a number of seconds, in its 32-bit and 64-bit forms, and the
 * text that can replace a zero.
 */
#include "workflow/models/Int32Ext.h"

#include <gtest/gtest.h>

#include "workflow/models/Int64Ext.h"

using namespace tarvolin::workflow;

TEST(Int32ExtTests, ShowsSecondsAsAClockTextIn32And64Bits) {
  struct Case {
    std::int32_t seconds;
    const char* text;
  };
  // Hours never roll over into days: 90061 = 25 * 3600 + 1 * 60 + 1 gives "25:01:01".
  const Case cases[] = {
      {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"}, {75, "1:15"}, {3599, "59:59"},
      {3600, "1:00:00"}, {3725, "1:02:05"}, {90061, "25:01:01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Int32Ext::ToTimeString(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(Int64Ext::ToTimeString(static_cast<std::int64_t>(c.seconds)), c.text) << c.seconds;
  }
  // The product, 3600000000, does not fit in 32 bits.
  EXPECT_EQ(Int64Ext::ToTimeString(std::int64_t{3600} * 1000000), "1000000:00:00");
}

TEST(Int32ExtTests, ZeroSecondsGiveTheDefaultText) {
  EXPECT_EQ(Int32Ext::ToTimeString(0, "--"), "--");
  EXPECT_EQ(Int32Ext::ToTimeString(75, "--"), "1:15");
  EXPECT_EQ(Int64Ext::ToTimeString(std::int64_t{0}, "n/a"), "n/a");
  EXPECT_EQ(Int64Ext::ToTimeString(std::int64_t{5}, "n/a"), "0:05");
}
