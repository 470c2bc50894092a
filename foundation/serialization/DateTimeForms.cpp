/*
 * Converts DateTime to and from three stored forms: "/Date(...)/" text for JSON, a count of
 * 100-nanosecond ticks since year 1, and ISO 8601 text. The parsers return nullopt for input they
 * refuse. The JSON form goes through universal time, while the tick and ISO forms use the stored
 * Value as it stands; only the ISO form adds its Kind as a suffix. LocalWallClock takes an instant
 * to this process's zone for both text forms.
 */
#include "foundation/serialization/DateTimeForms.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

namespace tarvolin::foundation::serialization {

namespace {

using namespace std::chrono;
using platform::DateTime;
using platform::DateTimeKind;
using Ticks = duration<std::int64_t, std::ratio<1, 10000000>>;

// Ticks from 0001-01-01 to 1970-01-01: 719162 days of 864000000000 ticks each.
constexpr std::int64_t TicksAtUnixEpoch = 621355968000000000LL;

bool ParseInt(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Milliseconds or ticks beyond what the clock can hold are refused rather than wrapped.
bool FitsClock(std::int64_t units, std::int64_t nanosecondsPerUnit) {
  // Dividing the limit avoids the overflow that multiplying could cause. At 1000000 nanoseconds
  // per millisecond the largest count accepted is 9223372036854.
  return units <= std::numeric_limits<std::int64_t>::max() / nanosecondsPerUnit &&
         units >= std::numeric_limits<std::int64_t>::min() / nanosecondsPerUnit;
}

}  // namespace

DateTime::TimePoint LocalWallClock(DateTime::TimePoint instant) {
  // floor rounds towards the past, so the fraction is not negative before 1970 either: -0.3 s
  // becomes -1 s plus 0.7 s. localtime_r applies the zone's offset for that moment, and timegm
  // reads the local fields as if they were UTC, which gives the wall clock as a time point.
  auto wholeSeconds = floor<seconds>(instant);
  auto fraction = instant - wholeSeconds;
  std::time_t t = system_clock::to_time_t(wholeSeconds);
  std::tm fields{};
  localtime_r(&t, &fields);
  return system_clock::from_time_t(timegm(&fields)) + fraction;
}

std::string FormatJsonDate(const DateTime& value) {
  auto instant = value.ToUniversalTime();
  std::int64_t ms = duration_cast<milliseconds>(instant.time_since_epoch()).count();
  std::string text = "/Date(" + std::to_string(ms);
  if (value.Kind != DateTimeKind::Utc) {
    // The offset is the distance from universal to local time at this instant. The sign is split
    // off first, so 330 minutes give "+0530" and -210 give "-0330". Unspecified values get one too
    // and are read back as local.
    auto offsetMinutes = duration_cast<minutes>(LocalWallClock(instant) - instant).count();
    char sign = offsetMinutes < 0 ? '-' : '+';
    if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%c%02d%02d", sign, static_cast<int>(offsetMinutes / 60 % 100),
                  static_cast<int>(offsetMinutes % 60));
    text += buffer;
  }
  return text + ")/";
}

std::optional<DateTime> ParseJsonDate(std::string_view text) {
  constexpr std::string_view prefix = "/Date(", suffix = ")/";
  if (text.size() < prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
      text.substr(text.size() - suffix.size()) != suffix)
    return std::nullopt;
  auto body = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  // The offset sign is searched after the first character, which may be the sign of the milliseconds.
  auto signAt = body.find_first_of("+-", 1);
  // For "/Date(-1000+0200)/" the body is "-1000+0200", the sign is found at index 5 and ms becomes
  // -1000. Without an offset, substr takes the whole body.
  std::int64_t ms = 0;
  if (!ParseInt(body.substr(0, signAt), ms) || !FitsClock(ms, 1000000)) return std::nullopt;
  DateTime::TimePoint instant{duration_cast<system_clock::duration>(milliseconds(ms))};
  if (signAt == std::string_view::npos) return DateTime::FromUtc(instant);
  auto offset = body.substr(signAt + 1);
  std::int64_t digits = 0;
  if (offset.size() != 4 || !ParseInt(offset, digits)) return std::nullopt;
  // The written offset only marks the value as local; it is read in this process's zone.
  return DateTime::FromLocal(LocalWallClock(instant));
}

std::int64_t ToTicks(const DateTime& value) {
  return duration_cast<Ticks>(value.Value.time_since_epoch()).count() + TicksAtUnixEpoch;
}

std::optional<DateTime> FromTicks(std::int64_t ticks) {
  constexpr std::int64_t maxTicks = 3155378975999999999LL;  // 9999-12-31 23:59:59.9999999
  if (ticks < 0 || ticks > maxTicks) return std::nullopt;
  std::int64_t sinceEpoch = ticks - TicksAtUnixEpoch;
  // Ticks within the calendar range can still lie outside the clock: 0 gives -621355968000000000,
  // below the limit of -92233720368547758, and so returns nullopt.
  if (!FitsClock(sinceEpoch, 100)) return std::nullopt;
  return DateTime{DateTime::TimePoint{duration_cast<system_clock::duration>(Ticks(sinceEpoch))},
                  DateTimeKind::Unspecified};
}

std::string FormatIsoDate(const DateTime& value) {
  auto wholeSeconds = floor<seconds>(value.Value);
  auto fraction = duration_cast<Ticks>(value.Value - wholeSeconds).count();
  std::time_t t = system_clock::to_time_t(wholeSeconds);
  std::tm f{};
  gmtime_r(&t, &f);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
  std::string text = buffer;
  if (fraction != 0) {
    std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(fraction));
    // Half a second is 5000000 ticks, printed as ".5000000" and cut to ".5". As the fraction is
    // not zero, some other digit stops the loop before the point.
    std::string digits = buffer;
    while (digits.back() == '0') digits.pop_back();
    text += digits;
  }
  if (value.Kind == DateTimeKind::Utc) return text + "Z";
  if (value.Kind == DateTimeKind::Local) {
    auto offsetMinutes = duration_cast<minutes>(value.Value - value.ToUniversalTime()).count();
    char sign = offsetMinutes < 0 ? '-' : '+';
    if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, static_cast<int>(offsetMinutes / 60 % 100),
                  static_cast<int>(offsetMinutes % 60));
    text += buffer;
  }
  return text;
}

std::optional<DateTime> ParseIsoDate(std::string_view text) {
  int year, month, day, hour, minute, second;
  if (text.size() < 19) return std::nullopt;
  std::string head(text.substr(0, 19));
  char t;
  if (std::sscanf(head.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &t, &hour, &minute,
                  &second) != 7 ||
      t != 'T')
    return std::nullopt;
  // Second 60 is let through and rolls into the next minute when the parts are added up.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1)
    return std::nullopt;
  auto rest = text.substr(19);
  std::int64_t fraction = 0;
  if (!rest.empty() && rest.front() == '.') {
    std::size_t n = 1;
    int digits = 0;
    // Digits after the seventh are read but dropped, as they are finer than a tick. Fewer are
    // filled up with zeros, so ".25" becomes 2500000 ticks. A point without digits is refused.
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
      if (digits < 7) {
        fraction = fraction * 10 + (rest[n] - '0');
        ++digits;
      }
      ++n;
    }
    if (n == 1) return std::nullopt;
    for (; digits < 7; ++digits) fraction *= 10;
    rest = rest.substr(n);
  }
  auto date = std::chrono::year(year) / month / day;
  // Refuses days the month lacks, such as 30 February, which the test against 31 lets through.
  if (!date.ok()) return std::nullopt;
  if (year < 1678 || year > 2261) return std::nullopt;  // beyond what the clock can hold
  auto days = sys_days(date);
  DateTime::TimePoint wall = days + hours(hour) + minutes(minute) + seconds(second) +
                             duration_cast<system_clock::duration>(Ticks(fraction));
  if (rest.empty()) return DateTime{wall, DateTimeKind::Unspecified};
  if (rest == "Z") return DateTime::FromUtc(wall);
  int offsetHours, offsetMinutes;
  std::string offset(rest);
  if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') ||
      std::sscanf(offset.c_str() + 1, "%2d:%2d", &offsetHours, &offsetMinutes) != 2)
    return std::nullopt;
  auto shift = hours(offsetHours) + minutes(offsetMinutes);
  // A positive offset means local time is ahead, so 12:00+02:00 is the instant 10:00 UTC. Unlike
  // in ParseJsonDate, the written offset counts here; the instant is then expressed in this
  // process's zone.
  auto instant = offset[0] == '+' ? wall - shift : wall + shift;
  return DateTime::FromLocal(LocalWallClock(instant));
}

}  // namespace tarvolin::foundation::serialization
