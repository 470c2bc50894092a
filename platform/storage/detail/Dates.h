// Conversions from file-system times to the platform's DateTime. Internal to platform/storage.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/core/DateTime.h"

namespace tarvolin::platform::storage::detail {

inline DateTime FromUnixNanoseconds(std::int64_t ns) {
  return DateTime::FromUtc(DateTime::TimePoint(
      std::chrono::duration_cast<DateTime::TimePoint::duration>(std::chrono::nanoseconds(ns))));
}

}  // namespace tarvolin::platform::storage::detail
