/*
 * Sorts addresses by scheme and reads local settings as trimmed text; IsOpenable asks the
 * launcher's own check first and passes http and https on to the stricter IsHttpAddress.
 */
#include "services/common/AddressRule.h"

#include <cctype>

#include "platform/net/HttpAddress.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/Launcher.h"

namespace tarvolin::services::common {

namespace {

std::string LowerScheme(const std::string& uri) {
  std::string scheme;
  // Without a colon, find gives npos and the whole text counts as the scheme; "MailTo:x" gives
  // "mailto".
  for (char c : uri.substr(0, uri.find(':'))) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

bool AddressRule::IsHttpAddress(const std::string& address) { return platform::net::HttpAddress::IsValid(address); }

bool AddressRule::IsOpenable(const std::string& uri) {
  if (!platform::system::Launcher::IsLaunchableUri(uri)) return false;
  auto scheme = LowerScheme(uri);
  if (scheme == "http" || scheme == "https") return IsHttpAddress(uri);
  return scheme == "mailto" || scheme == "ms-windows-store";
}

std::string AddressRule::ReadSetting(const std::string& key) {
  try {
    auto value = platform::storage::ApplicationData::Current()->LocalSettings()->Values().Lookup(key);
    auto text = value.TryGet<std::string>().value_or("");
    // A value that is not text arrives here empty and leaves at the npos test. For "  ab " the
    // first kept index is 2 and the last 3, so 2 characters are kept.
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tarvolin::services::common
