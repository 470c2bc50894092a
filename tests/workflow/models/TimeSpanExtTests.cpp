/*
 * Checks the clock text made from a duration and the date made from Unix seconds.
 */
#include "workflow/models/TimeSpanExt.h"

#include <gtest/gtest.h>

using namespace tarvolin::workflow;
using namespace std::chrono;

TEST(TimeSpanExtTests, ShowsTheSpanAsAClockText) {
  struct Case {
    nanoseconds span;
    const char* text;
  };
  // Hours show only from one hour up and never roll into days, minutes are padded only after
  // hours, and fractions of a second are cut.
  const Case cases[] = {
      {0s, "0:00"},
      {5s, "0:05"},
      {65s, "1:05"},
      {10min + 7s, "10:07"},
      {1h + 2min + 3s, "1:02:03"},
      {23h + 59min + 59s, "23:59:59"},
      {25h, "25:00:00"},
      {24h + 5s, "24:00:05"},
      {72h + 3min + 4s, "72:03:04"},
      {5s + 999ms, "0:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeSpanExt::ToTimeString(c.span), c.text) << c.text;
}

TEST(TimeSpanExtTests, ConvertsUnixSecondsIntoAnUnspecifiedDate) {
  // One day plus 61 seconds, hence 00:01:01 on 2 January 1970.
  auto date = TimeSpanExt::ConvertFromUnix(86400 + 61);
  EXPECT_EQ(date.Value, sys_days{1970y / 1 / 2} + 61s);
  EXPECT_EQ(date.Kind, tarvolin::platform::DateTimeKind::Unspecified);
}
