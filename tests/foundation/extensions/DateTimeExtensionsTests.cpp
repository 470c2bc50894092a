/*
 * Checks the conversions between DateTime and Unix time in seconds and milliseconds. The kind of a
 * DateTime decides how it is read: UTC values are taken as they are, local and unspecified ones
 * pass through the time zone, and converting back gives UTC.
 */
#include "foundation/extensions/DateTimeExtensions.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace tarvolin::foundation;
using namespace std::chrono;
using tarvolin::platform::DateTime;
using tarvolin::platform::DateTimeKind;

namespace {

DateTime Utc(sys_days day, milliseconds timeOfDay) { return DateTime::FromUtc(day + timeOfDay); }


}  // namespace

TEST(DateTimeExtensionsTests, ConversionsCutTowardZero) {
  struct Case {
    const char* name;
    DateTime time;
    std::int64_t seconds;
    std::int64_t milliseconds;
  };
  // Before 1970 the direction of the cut shows: 86,398,500 ms into the last day of 1969 is 1,500
  // ms before the base, which gives -1 second, where rounding down would give -2. Half a second
  // before the base gives 0.
  const Case cases[] = {
      {"the base itself", Utc(sys_days{1970y / 1 / 1}, 0ms), 0, 0},
      {"just under two seconds after", Utc(sys_days{1970y / 1 / 1}, 1999ms), 1, 1999},
      {"one and a half seconds before", Utc(sys_days{1969y / 12 / 31}, 86398500ms), -1, -1500},
      {"half a second before", Utc(sys_days{1969y / 12 / 31}, 86399500ms), 0, -500},
      {"a day in 2021", Utc(sys_days{2021y / 3 / 4}, 5h + 6min + 7s + 8ms), 1614834367, 1614834367008},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeExtensions::ConvertToUnix(c.time), c.seconds) << c.name;
    EXPECT_EQ(DateTimeExtensions::ConvertToMillisecondsUnix(c.time), c.milliseconds) << c.name;
  }
}

TEST(DateTimeExtensionsTests, LocalAndUnspecifiedTimesAreReadAsLocalTime) {
  tarvolin::testing::ScopedTimeZone zone("XYZ-02");  // two hours east of UTC, no daylight saving
  // In a zone two hours ahead, 02:00:01 on the wall is 00:00:01 UTC, hence 1. Read as UTC, the
  // same value is 2 * 3600 + 1 = 7201.
  auto wall = sys_days{1970y / 1 / 1} + 2h + 1s;
  EXPECT_EQ(DateTimeExtensions::ConvertToUnix(DateTime::FromLocal(wall)), 1);
  EXPECT_EQ(DateTimeExtensions::ConvertToUnix(DateTime{wall, DateTimeKind::Unspecified}), 1);
  EXPECT_EQ(DateTimeExtensions::ConvertToMillisecondsUnix(DateTime::FromLocal(wall + 250ms)), 1250);
  EXPECT_EQ(DateTimeExtensions::ConvertToUnix(DateTime::FromUtc(wall)), 7201);
}

TEST(DateTimeExtensionsTests, ConvertingBackGivesAUtcTime) {
  auto time = DateTimeExtensions::ConvertToDateTime(86400);
  EXPECT_EQ(time.Kind, DateTimeKind::Utc);
  EXPECT_EQ(time.Value, sys_days{1970y / 1 / 2});
  EXPECT_EQ(DateTimeExtensions::ConvertToDateTime(-1).Value, sys_days{1969y / 12 / 31} + 86399s);
  EXPECT_EQ(DateTimeExtensions::UnixBase().Value, sys_days{1970y / 1 / 1});
}

TEST(DateTimeExtensionsTests, NowIsTheSystemClocksTime) {
  // The time is read on both sides and cut to milliseconds, so the result must lie between the
  // two, ends included.
  auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  auto now = DateTimeExtensions::NowMillisecondsUnix();
  auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  // The seconds are read later than now and may already have passed into the next second, hence
  // the tolerance of one.
  EXPECT_NEAR(static_cast<double>(DateTimeExtensions::NowUnix()), static_cast<double>(now / 1000), 1.0);
}
