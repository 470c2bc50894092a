/*
 * Converts times to Unix counts and back. The conversions to seconds go through the millisecond
 * one, so current and given times are cut by the same rule.
 */
#include "foundation/extensions/DateTimeExtensions.h"

#include <chrono>

namespace tarvolin::foundation {

using namespace std::chrono;

std::int64_t DateTimeExtensions::NowUnix() { return ConvertToUnix(platform::DateTime::UtcNow()); }

std::int64_t DateTimeExtensions::NowMillisecondsUnix() {
  return ConvertToMillisecondsUnix(platform::DateTime::UtcNow());
}

std::int64_t DateTimeExtensions::ConvertToUnix(const platform::DateTime& dateTime) {
  // Integer division also cuts toward zero: -1999 ms gives -1, the same as cutting the exact
  // difference once.
  return ConvertToMillisecondsUnix(dateTime) / 1000;
}

std::int64_t DateTimeExtensions::ConvertToMillisecondsUnix(const platform::DateTime& dateTime) {
  // duration_cast truncates toward zero, as the conversion requires for times before 1970.
  return duration_cast<milliseconds>(dateTime.ToUniversalTime() - UnixBase().Value).count();
}

platform::DateTime DateTimeExtensions::ConvertToDateTime(std::int64_t unixTime) {
  return platform::DateTime::FromUtc(UnixBase().Value + seconds(unixTime));
}

}  // namespace tarvolin::foundation
