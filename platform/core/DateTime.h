// A point in time together with how it is to be read, as the application's stored dates and unix-time
// helpers need it. A UTC value holds the instant itself; a local or unspecified value holds the local
// wall-clock reading (encoded on the system clock's axis as if it were UTC) and is read in the process's
// time zone when converted. Nothing else (calendars, formatting) lives here.
#pragma once

#include <chrono>
#include <cstdint>

namespace tarvolin::platform {

enum class DateTimeKind : std::int32_t { Unspecified = 0, Utc = 1, Local = 2 };

struct DateTime {
  using TimePoint = std::chrono::system_clock::time_point;

  TimePoint Value{};
  DateTimeKind Kind = DateTimeKind::Utc;

  static DateTime FromUtc(TimePoint instant) { return {instant, DateTimeKind::Utc}; }
  /// A local wall-clock reading, e.g. FromLocal(sys_days{2020y/1/2} + 3h) for 03:00 local time.
  static DateTime FromLocal(TimePoint wallClock) { return {wallClock, DateTimeKind::Local}; }
  static DateTime UtcNow() { return FromUtc(std::chrono::system_clock::now()); }

  /// The instant in UTC: a UTC value unchanged, a local or unspecified value read as local time.
  TimePoint ToUniversalTime() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace tarvolin::platform
