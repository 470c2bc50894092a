/*
 * Builds the adapter list from one folder per interface: entries in the folder decide the names,
 * ParseAddress turns the address text into bytes, and the result is sorted by interface name. The
 * async form runs the same List on a pool thread with its own copy of the root path.
 */
#include "platform/system/NetworkAdapters.h"

#include <algorithm>
#include <system_error>

#include "platform/async/Tasks.h"
#include "platform/core/HexDigit.h"
#include "platform/system/detail/SysFiles.h"

namespace tarvolin::platform::system {

namespace fs = std::filesystem;

// Reads pairs of hex digits parted by colons: "0a:ff" gives 10 and 255, while "0aff", "0a:f" and
// "0a:" give an empty result. The number of pairs isn't checked, so addresses longer than six
// bytes are kept whole.
std::vector<std::uint8_t> NetworkAdapters::ParseAddress(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 1 >= text.size()) return {};
    int high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
    if (i == text.size()) break;
    if (text[i] != ':') return {};
    ++i;
    if (i == text.size()) return {};
  }
  // all_of is true for an empty list too, so empty text also ends here.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) return {};
  return bytes;
}

std::vector<MacEntry> NetworkAdapters::List(const fs::path& sysRoot) {
  std::vector<std::pair<std::string, MacEntry>> found;
  std::error_code error;
  fs::directory_iterator it(sysRoot / "class" / "net", error);
  if (error) return {};
  // Advancing with increment(error) instead of a range-for keeps a failure from throwing; the
  // adapters found so far are still returned.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    std::error_code ignored;
    const bool wireless = fs::exists(folder / "wireless", ignored) || fs::exists(folder / "phy80211", ignored);
    const bool hasDevice = fs::exists(folder / "device", ignored);
    std::string driver;
    if (hasDevice) {
      auto target = fs::read_symlink(folder / "device" / "driver", ignored);
      // read_symlink resets the error code, so this tests that call alone. The last part of the
      // link's target is the driver's name.
      if (!ignored) driver = target.filename().string();
    }
    MacEntry adapter;
    adapter.MacAddress = ParseAddress(detail::ReadTrimmedFile(folder / "address"));
    std::string kind;
    // The order matters: Wi-Fi hardware usually has a device entry as well, and would be named
    // Ethernet if that were tested first.
    if (wireless) {
      adapter.FriendlyName = "Wi-Fi";
      kind = "Wireless network";
    } else if (name.rfind("bnep", 0) == 0) {
      adapter.FriendlyName = "Bluetooth Network Connection";
      kind = "Bluetooth network";
    } else if (hasDevice) {
      adapter.FriendlyName = "Ethernet";
      kind = "Ethernet";
    } else {
      adapter.FriendlyName = "Virtual";
      kind = "Virtual network";
    }
    // For eth0 with driver e1000e this gives "Ethernet adapter eth0 (e1000e)"; without a known
    // driver the brackets are left out.
    adapter.Description = kind + " adapter " + name + (driver.empty() ? "" : " (" + driver + ")");
    found.emplace_back(name, std::move(adapter));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<MacEntry> adapters;
  for (auto& entry : found) adapters.push_back(std::move(entry.second));
  return adapters;
}

async::Task<std::vector<MacEntry>> NetworkAdapters::GetMacAddressesAsync(fs::path sysRoot) {
  return async::Run([root = std::move(sysRoot)] { return List(root); });
}

}  // namespace tarvolin::platform::system
