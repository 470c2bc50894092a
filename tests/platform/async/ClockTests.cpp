/*
 * Drives a ManualClock by hand, so timer order, cancellation and calendar time are checked without
 * real waiting.
 */
#include "platform/async/Clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvolin::platform::async;
using namespace std::chrono_literals;

TEST(ClockTests, ManualClockFiresDueTimersInOrderIncludingOnesScheduledMeanwhile) {
  ManualClock clock;
  std::vector<int> fired;
  clock.ScheduleAfter(3s, [&] { fired.push_back(3); });
  clock.ScheduleAfter(1s, [&] {
    fired.push_back(1);
    // Scheduled while the clock stands at 1s, so it falls due at 2s, ahead of the 3s timer. The
    // 10s one below falls due at 11s, past the advance to 5s, and is the timer still pending at
    // the end.
    clock.ScheduleAfter(1s, [&] { fired.push_back(2); });
    clock.ScheduleAfter(10s, [&] { fired.push_back(11); });
  });
  auto dropped = clock.ScheduleAfter(2500ms, [&] { fired.push_back(-1); });
  EXPECT_TRUE(clock.CancelTimer(dropped));
  EXPECT_FALSE(clock.CancelTimer(dropped));
  clock.Advance(5s);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(clock.PendingTimers(), 1u);
  EXPECT_EQ(clock.Now().time_since_epoch(), Clock::Duration(5s));
}

TEST(ClockTests, ManualClockMovesCalendarTimeWithMonotonicTime) {
  ManualClock clock;
  auto start = clock.UtcNow();
  clock.Advance(90min);
  EXPECT_EQ(clock.UtcNow() - start, std::chrono::duration_cast<Clock::UtcTime::duration>(90min));
  auto fixed = Clock::UtcTime(std::chrono::seconds(0));
  clock.SetUtcNow(fixed);
  EXPECT_EQ(clock.UtcNow(), fixed);
}
