// HttpAddress: the one check of whether text is an address the HTTP client may be pointed at: an
// absolute "http://" or "https://" address (scheme in any case) with a host name, an IPv4 address or
// a bracketed IPv6 address, an optional port 1-65535, and no blank or control character anywhere.
// Addresses that come from settings, servers or launch arguments are checked with it where they enter.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin::platform::net {

class HttpAddress {
 public:
  /// True for a well-formed absolute http or https address (see above).
  static bool IsValid(std::string_view address);
  /// Percent-encodes what may not stand in an address as it is: blanks, control characters, bytes
  /// past ASCII, the characters "<>\"\\^`{|}", and a '%' that doesn't start an escape. Everything
  /// else, escapes included, stays.
  static std::string EncodeForAddress(std::string_view text);
};

}  // namespace tarvolin::platform::net
