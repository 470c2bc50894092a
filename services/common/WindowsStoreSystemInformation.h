// What the online services tell the maker about the machine: the system version (a survey of the
// versions of the system maker's own device drivers), a user-agent text, and the native processor.
// The push registration and the feedback mail share this one class.
//
// The survey reads a list of devices, each a map of property keys to texts. This platform has no
// such device list: its source is empty unless one is installed (tests install one), so the survey
// gives the empty text and the user agent has no version, as on a machine without such drivers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/system/NativeSystemInfo.h"

namespace tarvolin::services::common {

using platform::system::ProcessorArchitecture;

class WindowsStoreSystemInformation {
 public:
  using DeviceProperties = std::map<std::string, std::string>;
  using DeviceSource = std::function<std::vector<DeviceProperties>()>;

  static constexpr const char* ModelNameKey = "System.Devices.ModelName";
  static constexpr const char* ManufacturerKey = "System.Devices.Manufacturer";
  static constexpr const char* DisplayPrimaryCategoryKey = "{78C34FC8-104A-4ACA-9EA4-524D52996E57},97";
  static constexpr const char* DeviceDriverVersionKey = "{A8B865DD-2E3D-4094-AD97-E593A70C75D6},3";
  static constexpr const char* DeviceDriverProviderKey = "{A8B865DD-2E3D-4094-AD97-E593A70C75D6},9";
  static constexpr const char* RootContainer = "{00000000-0000-0000-FFFF-FFFFFFFFFFFF}";
  static constexpr const char* RootContainerQuery =
      "System.Devices.ContainerId:=\"{00000000-0000-0000-FFFF-FFFFFFFFFFFF}\"";
  /// Only drivers of this provider (compared exactly) count in the survey.
  static constexpr const char* SurveyedProvider = "Microsoft";

  /// The most frequent "major.minor" among the surveyed drivers' versions (ties: the one seen
  /// first); empty when none qualifies. A version with fewer than two dots is left out.
  static platform::async::Task<std::string> GetWindowsVersionAsync();
  /// The same survey over `devices`, synchronously.
  static std::string SurveyVersion(const std::vector<DeviceProperties>& devices);
  /// "(Windows NT {version}; {architecture})" without the empty parts; never fails (empty text).
  static platform::async::Task<std::string> GetSystemUserAgent();
  static std::string UserAgentFor(const std::string& version, ProcessorArchitecture architecture);
  /// The machine's native processor; UNKNOWN where it can't be told.
  static ProcessorArchitecture GetProcessorArchitecture();
  /// "ARM" for ARM, "x64" for AMD64, empty for every other value.
  static std::string FormatForUserAgent(ProcessorArchitecture architecture);
  /// The firmware's manufacturer, product name and (no category here) empty text.
  static platform::async::Task<std::string> GetDeviceManufacturerAsync();
  static platform::async::Task<std::string> GetDeviceModelAsync();
  static platform::async::Task<std::string> GetDeviceCategoryAsync();

  /// Installs the device list the survey reads (null: none). Any thread.
  static void SetDeviceSource(DeviceSource source);
};

}  // namespace tarvolin::services::common
