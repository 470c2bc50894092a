#include "platform/core/DateTime.h"

#include <ctime>

namespace tarvolin::platform {

DateTime::TimePoint DateTime::ToUniversalTime() const {
  using namespace std::chrono;
  if (Kind == DateTimeKind::Utc) return Value;
  // Split off the sub-second part so that it survives the round trip through std::tm.
  auto wholeSeconds = floor<seconds>(Value);
  auto fraction = Value - wholeSeconds;
  std::time_t wall = system_clock::to_time_t(wholeSeconds);
  std::tm fields{};
  gmtime_r(&wall, &fields);
  fields.tm_isdst = -1;
  std::time_t instant = std::mktime(&fields);
  return system_clock::from_time_t(instant) + fraction;
}

}  // namespace tarvolin::platform
