// Texts of elapsed and remaining times shown during a run ("0:05", "1:05", "1:02:03"), and the date of a
// unix time. A span of a day or more shows its total hours: 25 hours read "25:00:00".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/core/DateTime.h"

namespace tarvolin::workflow {

class TimeSpanExt {
 public:
  static std::string ToTimeString(std::chrono::nanoseconds span);

  /// 1970-01-01 00:00:00 plus `seconds`, as an unspecified-kind date.
  static platform::DateTime ConvertFromUnix(std::int64_t seconds);
};

}  // namespace tarvolin::workflow
