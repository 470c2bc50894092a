// The four-part version of the installed application (major.minor.build.revision, each 0..65535), as the
// package identity reports it and as error reports and the run history store it in text form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin::platform::appmodel {

struct PackageVersion {
  std::uint16_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint16_t Build = 0;
  std::uint16_t Revision = 0;

  /// Reads "1", "1.2", "1.2.3" or "1.2.3.4" (missing parts are 0); FormatException on anything else.
  static PackageVersion Parse(std::string_view text);

  /// The four parts in decimal joined by "." (always four parts: "1.0.0.0").
  std::string ToString() const;

  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

}  // namespace tarvolin::platform::appmodel
