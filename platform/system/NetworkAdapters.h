// NetworkAdapters: the machine's network adapters with their hardware (MAC) addresses, read from
// {sys}/class/net. Each adapter gets a connection name and a description in the words the promotion
// client's adapter rules look for: a wireless adapter (a `wireless` or `phy80211` entry) is "Wi-Fi", a
// "bnep*" adapter "Bluetooth Network Connection", another one with a `device` link "Ethernet"; one
// without a device (loopback, bridge, veth, tun) has "Virtual" in its description. The listing never
// fails: what it can't read it leaves out, and an address it can't read, or one of all zeros, is empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::platform::system {

struct MacEntry {
  /// The hardware address; empty when the adapter has none.
  std::vector<std::uint8_t> MacAddress;
  /// The connection name ("Ethernet", "Wi-Fi", "Bluetooth Network Connection", "Virtual").
  std::string FriendlyName;
  /// What the adapter is: "{kind} adapter {interface}" with the driver's name when known.
  std::string Description;
};

class NetworkAdapters {
 public:
  /// The adapters below `sysRoot`, ordered by interface name. Completes on a thread-pool thread.
  static async::Task<std::vector<MacEntry>> GetMacAddressesAsync(std::filesystem::path sysRoot = "/sys");
  /// The same, read on the calling thread.
  static std::vector<MacEntry> List(const std::filesystem::path& sysRoot = "/sys");
  /// "aa:bb:cc:dd:ee:ff" as bytes; empty for text that is not an address or for all zeros.
  static std::vector<std::uint8_t> ParseAddress(const std::string& text);
};

}  // namespace tarvolin::platform::system
