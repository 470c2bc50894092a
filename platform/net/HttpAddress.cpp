/*
 * Checks addresses and escapes text by scanning characters, without a network lookup. IsValid
 * narrows down in steps: forbidden characters, scheme, authority up to the first '/', '?' or '#',
 * port, then host. What follows the authority is held only to the first step.
 */
#include "platform/net/HttpAddress.h"

#include <cctype>
#include <cstdio>

#include "platform/core/HexDigit.h"

namespace tarvolin::platform::net {

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

bool IsBracketedIpv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  for (unsigned char c : host.substr(1, host.size() - 2))
    if (!std::isxdigit(c) && c != ':' && c != '.') return false;
  return true;
}

}  // namespace

bool HttpAddress::IsValid(std::string_view address) {
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  std::size_t start;
  if (StartsWithNoCase(address, "http://")) start = 7;
  else if (StartsWithNoCase(address, "https://")) start = 8;
  else return false;
  auto rest = address.substr(start);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  auto closing = authority.rfind(']');
  auto colon = authority.rfind(':');
  // A colon separates the port only when it comes after any closing bracket. In "[::1]:8080" the
  // bracket is at 4 and the last colon at 5, so the port is 8080; in "[::1]" the last colon is at
  // 2, inside the host.
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    // Five digits reach at most 99999, so the value can't overflow before the range check.
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (unsigned char c : port) {
      if (!std::isdigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value == 0 || value > 65535) return false;
  }
  return IsHostName(host) || IsBracketedIpv6(host);
}

std::string HttpAddress::EncodeForAddress(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Leaves "%2F" alone but turns "100%" into "100%25", so encoding text a second time changes
    // nothing.
    bool escapeStart = c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                       HexDigitValue(text[i + 2]) >= 0;
    bool keep = c > 0x20 && c < 0x7f && std::string_view("<>\"\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos &&
                (c != '%' || escapeStart);
    if (keep) {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

}  // namespace tarvolin::platform::net
