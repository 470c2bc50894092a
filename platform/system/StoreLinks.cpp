/*
 * Recognises store links and rewrites them as web addresses by joining a configured base and the
 * link's own rest. The one-argument ToWebAddress reads the base from the settings and passes it to
 * the two-argument one, which does the checks.
 */
#include "platform/system/StoreLinks.h"

#include <cctype>

#include "platform/net/HttpAddress.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/detail/SysFiles.h"

namespace tarvolin::platform::system {

bool StoreLinks::IsStoreLink(const std::string& uri) {
  const std::string prefix = std::string(StoreScheme) + ":";
  if (uri.size() < prefix.size()) return false;
  // Only the link's side is lowered, so StoreScheme must stay lower case. The cast is needed
  // because tolower is undefined for negative char values.
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != prefix[i]) return false;
  return true;
}

std::string StoreLinks::WebBaseFromSettings() {
  try {
    auto value = storage::ApplicationData::Current()->LocalSettings()->Values().Lookup(StoreWebAddressSettingKey);
    auto base = detail::TrimLine(value.TryGet<std::string>().value_or(""));
    return net::HttpAddress::IsValid(base) ? base : std::string();
  } catch (const std::exception&) {
    return {};  // no data folder: no setting
  }
}

std::optional<std::string> StoreLinks::ToWebAddress(const std::string& storeUri) {
  return ToWebAddress(storeUri, WebBaseFromSettings());
}

std::optional<std::string> StoreLinks::ToWebAddress(const std::string& storeUri, const std::string& webBase) {
  if (!IsStoreLink(storeUri) || !net::HttpAddress::IsValid(webBase)) return std::nullopt;
  auto rest = storeUri.substr(std::string(StoreScheme).size() + 1);
  // "//PDP?PFN=x" becomes "PDP?PFN=x", leaving one slash at the join.
  rest.erase(0, rest.find_first_not_of('/'));
  auto base = webBase;
  if (!base.ends_with('/')) base += '/';
  return base + net::HttpAddress::EncodeForAddress(rest);
}

}  // namespace tarvolin::platform::system
