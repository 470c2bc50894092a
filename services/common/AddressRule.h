// AddressRule: which addresses the online services may open or talk to. An address that comes from a
// server's answer or a launch argument is opened only when its scheme is http, https, mailto or the
// store's ("ms-windows-store"), in any case, and it is a well-formed address (an http or https one with
// a host; none with blanks or control characters); anything else (file:, javascript:, a program's own
// scheme) is refused. The servers' own addresses are local settings, checked when read.
#pragma once

#include <string>

namespace tarvolin::services::common {

class AddressRule {
 public:
  /// True when `uri` may be opened (see above).
  static bool IsOpenable(const std::string& uri);
  /// True for a well-formed absolute http or https address.
  static bool IsHttpAddress(const std::string& address);
  /// The local setting `key` as trimmed text; empty when unset, not text, or when there are no
  /// settings to read.
  static std::string ReadSetting(const std::string& key);
};

}  // namespace tarvolin::services::common
