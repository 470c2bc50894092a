#include "workflow/models/TimeSpanExt.h"

#include <cstdlib>

namespace tarvolin::workflow {

namespace {

// "00"-style formatting: at least two digits, the sign in front.
std::string TwoDigits(std::int64_t value) {
  std::string digits = std::to_string(std::llabs(value));
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::string TimeSpanExt::ToTimeString(std::chrono::nanoseconds span) {
  using namespace std::chrono;
  // duration_cast and % cut toward zero, so each component keeps the span's sign. A span of a day or
  // more shows its total hours, so a long run never reads as a short one.
  std::int64_t hours = duration_cast<std::chrono::hours>(span).count();
  std::int64_t minutes = duration_cast<std::chrono::minutes>(span).count() % 60;
  std::int64_t secs = duration_cast<std::chrono::seconds>(span).count() % 60;
  if (hours == 0 && minutes == 0) return "0:" + TwoDigits(secs);
  if (hours == 0) return std::to_string(minutes) + ":" + TwoDigits(secs);
  return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

platform::DateTime TimeSpanExt::ConvertFromUnix(std::int64_t seconds) {
  return {platform::DateTime::TimePoint{} + std::chrono::seconds(seconds), platform::DateTimeKind::Unspecified};
}

}  // namespace tarvolin::workflow
