/*
 * Writes a point in time as local text by reading a pattern from left to right, one token or one
 * plain character at a time. Format splits the time with the C library and asks
 * AbbreviatedMonthName for the month, which tries the system locale of the current culture and
 * falls back to a built-in English table. No state is kept between calls.
 */
#include "workflow/viewmodels/LocalDateText.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <ctime>

#include "platform/appmodel/CultureInfo.h"

namespace tarvolin::workflow {

namespace {

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

/// The abbreviated month names of the system locale named after `culture` ("de-DE" -> "de_DE.UTF-8").
bool SystemMonthName(const std::string& culture, unsigned month, std::string& name) {
  if (culture.empty()) return false;
  std::string locale = culture;
  for (auto& c : locale)
    if (c == '-') c = '_';
  locale_t handle = newlocale(LC_TIME_MASK, (locale + ".UTF-8").c_str(), nullptr);
  if (!handle) return false;
  // Counts up from the January item: month 3 gives ABMON_1 + 2, the item for March.
  const char* text = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + static_cast<int>(month) - 1), handle);
  // Copied before freelocale, since the text belongs to the locale.
  if (text && *text) name = text;
  freelocale(handle);
  return !name.empty();
}

}  // namespace

std::string LocalDateText::AbbreviatedMonthName(unsigned month) {
  static constexpr std::array<const char*, 12> english{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return {};
  std::string name;
  auto culture = platform::appmodel::CultureInfo::CurrentUICulture();
  if (culture && SystemMonthName(culture->Name(), month, name)) return name;
  return english[month - 1];
}

std::string LocalDateText::Format(std::chrono::system_clock::time_point utc, const std::string& pattern) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    // Tokens are case-sensitive: "MM" alone is copied, while "mm" is the minute. For 5 March 2024,
    // "dd MMM yyyy" gives "05 Mar 2024" with English names, from a tm_mday of 5, a tm_mon of 2 and
    // a tm_year of 124.
    auto starts = [&](const char* token) { return pattern.compare(i, std::char_traits<char>::length(token), token) == 0; };
    if (starts("yyyy")) {
      text += std::to_string(local.tm_year + 1900);
      i += 4;
    } else if (starts("MMM")) {
      text += AbbreviatedMonthName(static_cast<unsigned>(local.tm_mon + 1));
      i += 3;
    } else if (starts("dd")) {
      text += TwoDigits(local.tm_mday);
      i += 2;
    } else if (starts("HH")) {
      text += TwoDigits(local.tm_hour);
      i += 2;
    } else if (starts("mm")) {
      text += TwoDigits(local.tm_min);
      i += 2;
    } else if (starts("ss")) {
      text += TwoDigits(local.tm_sec);
      i += 2;
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

}  // namespace tarvolin::workflow
