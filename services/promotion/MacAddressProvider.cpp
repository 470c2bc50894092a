/*
 * Picks one network adapter's address and formats it as text. The asynchronous entry points take a
 * root folder, list the adapters below it and hand them to SelectMacAddress, which filters them,
 * searches by the keys of the device family and formats the first usable match. The root is
 * process-wide state behind a mutex, replaced and restored by SysRootScope.
 */
#include "services/promotion/MacAddressProvider.h"

#include <mutex>
#include <utility>

#include <cctype>
#include <cstdio>

#include "platform/appmodel/DeviceFamily.h"

namespace tarvolin::services::promotion {

namespace {

using platform::system::MacEntry;

std::string UpperInvariant(const std::string& text) {
  std::string upper;
  // The search is case-sensitive and the keys are upper case, so the text is raised first. The
  // cast to unsigned char matters because toupper is undefined for negative values, which bytes
  // above 127 can be.
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

/// The one adapter considered for `key`: by description first, else by connection name.
const MacEntry* GetContainsEntity(const std::vector<const MacEntry*>& adapters, const char* key) {
  // All descriptions are searched before any connection name, so a later adapter that matches by
  // description beats an earlier one that matches by name only.
  for (const auto* adapter : adapters)
    if (!adapter->Description.empty() && UpperInvariant(adapter->Description).find(key) != std::string::npos)
      return adapter;
  for (const auto* adapter : adapters)
    if (!adapter->FriendlyName.empty() && UpperInvariant(adapter->FriendlyName).find(key) != std::string::npos)
      return adapter;
  return nullptr;
}

const std::vector<std::uint8_t>* SelectByKeys(const std::vector<const MacEntry*>& adapters,
                                              std::initializer_list<const char*> keys) {
  // With the keys ETHERNET and WI-FI, if the first Ethernet match has an empty address, a second
  // Ethernet adapter is not tried and the search goes on with WI-FI. The result points into the
  // caller's adapters and is valid only while they live.
  for (const char* key : keys) {
    const MacEntry* adapter = GetContainsEntity(adapters, key);
    // An address too short to format counts as absent.
    if (adapter && adapter->MacAddress.size() >= 6) return &adapter->MacAddress;
  }
  return nullptr;
}

}  // namespace

std::string MacAddressProvider::SelectMacAddress(const std::vector<MacEntry>& adapters,
                                                 const std::string& deviceFamily) {
  namespace family = platform::appmodel;
  std::vector<const MacEntry*> all, physical;
  for (const auto& adapter : adapters) {
    all.push_back(&adapter);
    // Only the description is tested, so an adapter with the word just in its connection name
    // stays in.
    if (UpperInvariant(adapter.Description).find(VirtualAdapterId) == std::string::npos) physical.push_back(&adapter);
  }
  const std::vector<std::uint8_t>* chosen = nullptr;
  if (deviceFamily == family::DeviceFamily::Xbox)
    chosen = SelectByKeys(all, {WlanXboxAdapterId, WifiXboxAdapterId});
  else if (deviceFamily == family::DeviceFamily::Mobile)
    chosen = SelectByKeys(physical, {WlanAdapterId, BluetoothAdapterId});
  else if (deviceFamily == family::DeviceFamily::Desktop)
    chosen = SelectByKeys(physical, {EthernetAdapterId, WifiAdapterId, BluetoothAdapterId});
  // Also the way out for a device family with no branch above.
  if (!chosen) return {};
  // Six pairs of digits, five dashes and the terminating zero: 12 + 5 + 1 = 18.
  char text[18];
  // SelectByKeys returned at least six bytes, so the indexes 0 to 5 exist; further bytes are
  // dropped.
  const auto& b = *chosen;
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

namespace {
std::mutex sysRootMutex;
// Returns a reference to the shared path, so callers hold sysRootMutex for as long as they use it.
std::filesystem::path& SysRoot() {
  static std::filesystem::path root = "/sys";
  return root;
}
}  // namespace

MacAddressProvider::SysRootScope::SysRootScope(std::filesystem::path root) {
  std::lock_guard lock(sysRootMutex);
  // Each scope remembers the root it replaced, so nested scopes must end in reverse order to bring
  // the first one back.
  previous_ = std::exchange(SysRoot(), std::move(root));
}

MacAddressProvider::SysRootScope::~SysRootScope() {
  std::lock_guard lock(sysRootMutex);
  SysRoot() = std::move(previous_);
}

platform::async::Task<std::string> MacAddressProvider::SelectMacAddressAsync() {
  std::filesystem::path root;
  {
    std::lock_guard lock(sysRootMutex);
    // A copy taken under the lock lets the listing run without it, and a scope that ends meanwhile
    // does not change the root of this call.
    root = SysRoot();
  }
  return SelectMacAddressAsync(std::move(root));
}

platform::async::Task<std::string> MacAddressProvider::SelectMacAddressAsync(std::filesystem::path sysRoot) {
  auto listing = platform::system::NetworkAdapters::GetMacAddressesAsync(std::move(sysRoot));
  auto adapters = co_await listing.ConfigureAwait(false);
  co_return SelectMacAddress(adapters, platform::appmodel::DeviceFamily::Current());
}

}  // namespace tarvolin::services::promotion
