// Unix time: whole seconds or milliseconds since 1970-01-01 00:00:00 UTC, and back. Values are first
// converted to UTC (a local or unspecified DateTime is read as local time); the difference is cut
// toward zero, so half a second before 1970 is 0 seconds and one and a half seconds before is -1.
#pragma once

#include <cstdint>

#include "platform/core/DateTime.h"

namespace tarvolin::foundation {

class DateTimeExtensions {
 public:
  /// 1970-01-01 00:00:00.000 UTC.
  static platform::DateTime UnixBase() { return platform::DateTime::FromUtc({}); }

  /// Whole seconds from UnixBase to now (system clock).
  static std::int64_t NowUnix();
  static std::int64_t NowMillisecondsUnix();

  static std::int64_t ConvertToUnix(const platform::DateTime& dateTime);
  static std::int64_t ConvertToMillisecondsUnix(const platform::DateTime& dateTime);

  /// The UTC time `unixTime` seconds after UnixBase.
  static platform::DateTime ConvertToDateTime(std::int64_t unixTime);
};

}  // namespace tarvolin::foundation
