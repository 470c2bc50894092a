// MacAddressProvider: the MAC address the promotion server is told ("X-Mac-Address"): one physical
// adapter picked by rules that depend on the device family, its first six bytes as upper-case hex
// pairs joined by "-" ("3C-52-82-0A-1B-2C"), or empty text when no adapter qualifies. Adapters with
// "VIRTUAL" in their description are left out (except on Xbox); for each key of the family, in order,
// only the first adapter whose description (else connection name) contains the key is considered, and
// when its address is absent or shorter than six bytes the next key is tried.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/system/NetworkAdapters.h"

namespace tarvolin::services::promotion {

class MacAddressProvider {
 public:
  static constexpr const char* VirtualAdapterId = "VIRTUAL";
  static constexpr const char* WlanAdapterId = "WIRELESS LAN ADAPTER";
  static constexpr const char* WifiAdapterId = "WI-FI";
  static constexpr const char* EthernetAdapterId = "ETHERNET";
  static constexpr const char* BluetoothAdapterId = "BLUETOOTH NETWORK CONNECTION";
  static constexpr const char* WifiXboxAdapterId = "WIFI";
  static constexpr const char* WlanXboxAdapterId = "MINIPORT ADAPTER";

  /// The address of this machine's adapters (below "/sys", or the root a SysRootScope set) for the
  /// current device family. Completes on a thread-pool thread.
  static platform::async::Task<std::string> SelectMacAddressAsync();
  /// The same for the adapters below `sysRoot`.
  static platform::async::Task<std::string> SelectMacAddressAsync(std::filesystem::path sysRoot);

  /// While it lives, SelectMacAddressAsync() reads the adapters below `root` (tests: a machine whose
  /// adapters are known). Scopes nest; any thread.
  class SysRootScope {
   public:
    explicit SysRootScope(std::filesystem::path root);
    ~SysRootScope();
    SysRootScope(const SysRootScope&) = delete;
    SysRootScope& operator=(const SysRootScope&) = delete;

   private:
    std::filesystem::path previous_;
  };
  /// The address chosen from `adapters` for the device family text `deviceFamily`.
  static std::string SelectMacAddress(const std::vector<platform::system::MacEntry>& adapters,
                                      const std::string& deviceFamily);
};

}  // namespace tarvolin::services::promotion
