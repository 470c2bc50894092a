// StoreLinks: links into the application store ("ms-windows-store:PDP?PFN=…", "…:review?PFN=…",
// "…:Publisher?name=…"). There is no store program on this platform to open them, so a store link
// opens the store's web pages when the local setting "StoreWebAddress" names their base (an http or
// https address): the base followed by the link's rest, percent-encoded where an address needs it.
// Without that setting a store link is not launched.
#pragma once

#include <optional>
#include <string>

namespace tarvolin::platform::system {

class StoreLinks {
 public:
  static constexpr const char* StoreScheme = "ms-windows-store";
  static constexpr const char* StoreWebAddressSettingKey = "StoreWebAddress";

  /// True when `uri`'s scheme is the store's (in any case).
  static bool IsStoreLink(const std::string& uri);
  /// The web address for a store link with the setting's base; nullopt without a valid base (or for
  /// a link that is not a store link).
  static std::optional<std::string> ToWebAddress(const std::string& storeUri);
  /// The same with the base given.
  static std::optional<std::string> ToWebAddress(const std::string& storeUri, const std::string& webBase);
  /// The setting's base, trimmed; empty when unset, not text or not an http or https address.
  static std::string WebBaseFromSettings();
};

}  // namespace tarvolin::platform::system
