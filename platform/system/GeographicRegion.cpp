/*
 * Works out a region in two steps: the territory is cut out of the locale text without asking the
 * system, then the C library's locale data is asked for that country's name. Both constructors
 * meet in the one taking text, and the code stands in whenever the name lookup gives nothing.
 */
#include "platform/system/GeographicRegion.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>

namespace tarvolin::platform::system {

namespace {

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset, so the next one is tried.
    if (value && *value) return value;
  }
  return {};
}

std::string CountryNameOf(const std::string& locale) {
  locale_t handle = ::newlocale(LC_ADDRESS_MASK, locale.c_str(), static_cast<locale_t>(0));
  // newlocale fails for a locale that isn't installed; the empty name makes the constructor show
  // the code.
  if (handle == static_cast<locale_t>(0)) return {};
  std::string name;
  // The text belongs to the locale handle, so it is copied before freelocale.
  if (const char* country = ::nl_langinfo_l(_NL_ADDRESS_COUNTRY_NAME, handle)) name = country;
  ::freelocale(handle);
  return name;
}

}  // namespace

std::optional<std::string> GeographicRegion::TerritoryOf(std::string_view locale) {
  // "sr_RS@latin" is cut at '@' to "sr_RS", giving "RS"; with neither mark, end is npos and substr
  // keeps everything.
  auto end = locale.find_first_of(".@");
  auto language = locale.substr(0, end);
  auto underscore = language.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  auto territory = language.substr(underscore + 1);
  if (territory.size() != 2 || !std::isalpha(static_cast<unsigned char>(territory[0])) ||
      !std::isalpha(static_cast<unsigned char>(territory[1])))
    return std::nullopt;
  std::string code;
  for (char c : territory) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

GeographicRegion::GeographicRegion() : GeographicRegion(EnvironmentLocale()) {}

GeographicRegion::GeographicRegion(std::string_view locale) {
  auto territory = TerritoryOf(locale);
  code_ = territory.value_or(UnknownRegionCode);
  if (territory) displayName_ = CountryNameOf(std::string(locale));
  if (displayName_.empty()) displayName_ = code_;
}

}  // namespace tarvolin::platform::system
