/*
 * Holds request pairs and turns them into query text, escaping byte by byte so that UTF-8 text
 * needs no decoding.
 */
#include "services/common/ParametersCollection.h"

#include <cctype>
#include <cstdio>

namespace tarvolin::services::common {

ParametersCollection::ParametersCollection(const std::map<std::string, std::string>& dictionary) {
  for (const auto& [key, value] : dictionary) Add(key, value);
}

std::string ParametersCollection::EscapeDataString(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The bound of 0x80 keeps out high bytes that a locale may count as letters; they are escaped
    // one at a time, so the bytes C3 A9 become "%C3%A9".
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

std::string ParametersCollection::ToQueryText() const {
  std::string text;
  for (const auto& [key, value] : collection_) {
    // Pairs a=1, b= and c="x y" give "a=1&c=x%20y"; a skipped pair leaves no stray separator.
    if (value.empty()) continue;
    if (!text.empty()) text += '&';
    text += key + "=" + EscapeDataString(value);
  }
  return text;
}

}  // namespace tarvolin::services::common
