/*
 * Converts package versions between dotted text and four 16-bit numbers, refusing text it cannot
 * read completely.
 */
#include "platform/appmodel/PackageVersion.h"

#include <array>
#include <charconv>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::appmodel {

PackageVersion PackageVersion::Parse(std::string_view text) {
  std::array<std::uint16_t, 4> parts{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part =
        text.substr(start, dot == std::string_view::npos ? text.size() - start : dot - start);
    std::uint16_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The count is checked before the write below, so a fifth part cannot run past the array. The
    // other tests refuse an empty part ("1..2", "1."), a value over 65535, a sign, and trailing
    // text such as "3b".
    if (count == parts.size() || part.empty() || error != std::errc() || end != part.data() + part.size())
      throw FormatException("Not a package version: \"" + std::string(text) + "\"");
    parts[count++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

std::string PackageVersion::ToString() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build) + "." +
         std::to_string(Revision);
}

}  // namespace tarvolin::platform::appmodel
