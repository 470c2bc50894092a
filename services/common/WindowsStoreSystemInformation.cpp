/*
 * Builds the system part of a user agent from a survey of device drivers, and reports the maker
 * and model of the device. The device list comes from a replaceable source shared by the whole
 * process behind a mutex; until SetDeviceSource is called the survey sees no devices.
 * GetSystemUserAgent takes the version from SurveyVersion, adds the processor architecture and
 * lets UserAgentFor join the two.
 */
#include "services/common/WindowsStoreSystemInformation.h"

#include <algorithm>
#include <mutex>

#include "platform/system/EasClientDeviceInformation.h"

namespace tarvolin::services::common {

namespace {

std::mutex deviceSourceMutex;
// A local static is built on first use, so the slot exists however early it is asked for. Hold
// deviceSourceMutex while using the reference.
WindowsStoreSystemInformation::DeviceSource& DeviceSourceSlot() {
  static WindowsStoreSystemInformation::DeviceSource source;
  return source;
}

// The pointer leads into the map and lasts no longer than the entry; null tells a missing key from
// an empty value.
const std::string* GetValueOrDefault(const WindowsStoreSystemInformation::DeviceProperties& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

std::vector<WindowsStoreSystemInformation::DeviceProperties> SurveyedDevices() {
  WindowsStoreSystemInformation::DeviceSource source;
  {
    // Only the copy is made under the lock. The source runs after release, so a slow one does not
    // block SetDeviceSource and one that calls it does not deadlock.
    std::lock_guard lock(deviceSourceMutex);
    source = DeviceSourceSlot();
  }
  return source ? source() : std::vector<WindowsStoreSystemInformation::DeviceProperties>{};
}

}  // namespace

void WindowsStoreSystemInformation::SetDeviceSource(DeviceSource source) {
  std::lock_guard lock(deviceSourceMutex);
  DeviceSourceSlot() = std::move(source);
}

// Takes the most frequent major.minor version among the drivers of the surveyed provider. Versions
// 6.3.1, 10.0.1 and 10.0.2 form the groups 6.3 with one and 10.0 with two, so the result is
// "10.0"; with no usable record it is empty.
std::string WindowsStoreSystemInformation::SurveyVersion(const std::vector<DeviceProperties>& devices) {
  struct Group {
    std::string key;
    std::size_t count;
  };
  std::vector<Group> groups;  // in the order their first record came
  for (const auto& device : devices) {
    const auto* provider = GetValueOrDefault(device, DeviceDriverProviderKey);
    const auto* version = GetValueOrDefault(device, DeviceDriverVersionKey);
    if (!provider || *provider != SurveyedProvider || !version) continue;
    auto firstDot = version->find('.');
    auto secondDot = firstDot == std::string::npos ? std::string::npos : version->find('.', firstDot + 1);
    if (secondDot == std::string::npos) continue;  // not a driver version; it tells nothing
    auto key = version->substr(0, secondDot);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
    if (it == groups.end())
      groups.push_back({key, 1});
    else
      ++it->count;
  }
  // The stable sort keeps groups of equal count in order of first appearance, so a tie goes to the
  // one seen first.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.count > b.count; });
  return groups.empty() ? std::string() : groups.front().key;
}

platform::async::Task<std::string> WindowsStoreSystemInformation::GetWindowsVersionAsync() {
  co_return SurveyVersion(SurveyedDevices());
}

// An architecture without a name here gives an empty text, which UserAgentFor leaves out.
std::string WindowsStoreSystemInformation::FormatForUserAgent(ProcessorArchitecture architecture) {
  switch (architecture) {
    case ProcessorArchitecture::ARM: return "ARM";
    case ProcessorArchitecture::AMD64: return "x64";
    default: return {};
  }
}

std::string WindowsStoreSystemInformation::UserAgentFor(const std::string& version, ProcessorArchitecture architecture) {
  std::string text;
  // Version "10.0" on AMD64 gives "(Windows NT 10.0; x64)", and "(Windows NT 10.0)" when the
  // architecture has no name.
  for (const auto& part : {"Windows NT " + version, FormatForUserAgent(architecture)}) {
    if (part.empty()) continue;
    if (!text.empty()) text += "; ";
    text += part;
  }
  return "(" + text + ")";
}

platform::async::Task<std::string> WindowsStoreSystemInformation::GetSystemUserAgent() {
  // The await is inside the try block, so an exception from the device source also ends as an
  // empty text.
  try {
    auto survey = GetWindowsVersionAsync();
    auto version = co_await survey;
    co_return UserAgentFor(version, GetProcessorArchitecture());
  } catch (const std::exception&) {
    co_return std::string();
  }
}

// A failed query counts as UNKNOWN, so the user agent merely lacks its architecture part.
ProcessorArchitecture WindowsStoreSystemInformation::GetProcessorArchitecture() {
  try {
    return platform::system::NativeSystemInfo::GetProcessorArchitecture();
  } catch (const std::exception&) {
    return ProcessorArchitecture::UNKNOWN;
  }
}

// Exceptions are not caught here or in GetDeviceModelAsync; the awaiting caller receives them.
platform::async::Task<std::string> WindowsStoreSystemInformation::GetDeviceManufacturerAsync() {
  co_return platform::system::EasClientDeviceInformation().SystemManufacturer();
}

platform::async::Task<std::string> WindowsStoreSystemInformation::GetDeviceModelAsync() {
  co_return platform::system::EasClientDeviceInformation().SystemProductName();
}

platform::async::Task<std::string> WindowsStoreSystemInformation::GetDeviceCategoryAsync() { co_return std::string(); }

}  // namespace tarvolin::services::common
