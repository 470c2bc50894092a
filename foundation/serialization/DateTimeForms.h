// Conversions between DateTime and the forms stored files use: milliseconds since 1970 with the local
// offset (JSON), ticks of 100 ns since 0001-01-01 (binary), and ISO 8601 text (XML).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"

namespace tarvolin::foundation::serialization {

/// "/Date(ms)/" for a UTC value, "/Date(ms+hhmm)/" with the local offset otherwise.
std::string FormatJsonDate(const platform::DateTime& value);
/// Parses "/Date(ms)/" (a UTC value) or "/Date(ms±hhmm)/" (a local value in this process's zone).
std::optional<platform::DateTime> ParseJsonDate(std::string_view text);

/// Ticks of the value's own clock (its wall-clock reading for local and unspecified values).
std::int64_t ToTicks(const platform::DateTime& value);
/// An unspecified value with the given ticks; nullopt when they are outside 0001-01-01 .. 9999-12-31.
std::optional<platform::DateTime> FromTicks(std::int64_t ticks);

/// "2020-01-02T03:04:05.1234567Z" for UTC, "+01:00"-style suffix for local, none for unspecified.
std::string FormatIsoDate(const platform::DateTime& value);
std::optional<platform::DateTime> ParseIsoDate(std::string_view text);

/// The local wall-clock reading of an instant, in this process's time zone.
platform::DateTime::TimePoint LocalWallClock(platform::DateTime::TimePoint instant);

}  // namespace tarvolin::foundation::serialization
