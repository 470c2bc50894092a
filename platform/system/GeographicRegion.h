// GeographicRegion: the user's home region as the locale names it. The two-letter code is the locale's
// territory ("de_DE.UTF-8" gives "DE"), read from LC_ALL, else LC_ADDRESS, else LANG; a locale without
// one (C, POSIX, "en") gives "ZZ", the code for an unknown region. The display name is the country name
// the installed locale data gives for that locale, else the code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvolin::platform::system {

class GeographicRegion {
 public:
  static constexpr const char* UnknownRegionCode = "ZZ";

  /// The region of the process's environment.
  GeographicRegion();
  /// The region of the POSIX locale text `locale` ("de_DE.UTF-8").
  explicit GeographicRegion(std::string_view locale);

  const std::string& CodeTwoLetter() const noexcept { return code_; }
  const std::string& DisplayName() const noexcept { return displayName_; }

  /// The upper-case two-letter territory of a locale text; nullopt when it names none.
  static std::optional<std::string> TerritoryOf(std::string_view locale);

 private:
  std::string code_;
  std::string displayName_;
};

}  // namespace tarvolin::platform::system
