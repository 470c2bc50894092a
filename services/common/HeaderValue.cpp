/*
 * Filters control bytes out first and trims afterwards, so blanks that stood behind a removed tab
 * or line break go too: "\t a \r\n" becomes " a ", then "a".
 */
#include "services/common/HeaderValue.h"

namespace tarvolin::services::common {

std::string CleanHeaderValue(std::string_view value) {
  std::string clean;
  clean.reserve(value.size());
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;
    clean += c;
  }
  auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

}  // namespace tarvolin::services::common
