/*
 * Builds file URIs by escaping a path byte by byte, and recovers paths by checking the scheme and
 * host before undoing the escapes.
 */
#include "platform/core/FileUri.h"

#include <cstdio>

#include "platform/core/HexDigit.h"

namespace tarvolin::platform {

namespace {
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is kept literally: "a%20b" becomes "a b", but "50%"
    // stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}
}  // namespace

std::string ToFileUri(const std::filesystem::path& path) {
  std::string uri = "file://";
  // Unsigned, so a byte such as 0xC3 prints as %C3 and is not sign-extended.
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

std::string PathOfFileUri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return {};
  auto rest = uri.substr(scheme.size());
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  auto host = rest.substr(0, slash);
  // Another host names a remote file, which has no local path here.
  if (!host.empty() && host != "localhost") return {};
  return PercentDecoded(rest.substr(slash));
}

}  // namespace tarvolin::platform
