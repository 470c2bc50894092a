// Where the banner library sends its requests: the banner server, whose address (a host, optionally
// with a port) is the local setting "BannerServerAddress", or on a test device (the music library
// holds "CnvZuvkh.ndu") the test server "BannerTestServerAddress" on port 27648. Without a valid
// address for the server this device would use, the banners are off: nothing is requested,
// downloaded, counted or uploaded.
#pragma once

#include <optional>
#include <string>

#include "platform/async/Task.h"

namespace tarvolin::services::banners {

class DeviceCheckerProvider {
 public:
  static constexpr const char* TestFileName = "CnvZuvkh.ndu";
  /// True on a test device. The promotion client's check is the same look-up of the same marker, so
  /// both share its one look-up per run (the factory's IDeviceCheckerProvider).
  static platform::async::Task<bool> IsTestDeviceAsync();
};

class BannerServer {
 public:
  static constexpr const char* ServerAddressSettingKey = "BannerServerAddress";
  static constexpr const char* TestServerAddressSettingKey = "BannerTestServerAddress";
  static constexpr const char* TestServerPort = "27648";
  static constexpr const char* AvailableBannersPath = "GetAllWithAds/{0}/{1}/";
  static constexpr const char* RedirectPath = "redirect/{0}";
  static constexpr const char* RegisterViewPath = "registerView";
  static constexpr const char* ApplicationIdHeader = "X-Application-Id";

  /// The address every path is appended to ("http://host[:port]/"), or nullopt while the banners are
  /// off (see above). Completes on a thread-pool thread.
  static platform::async::Task<std::optional<std::string>> GetRigthServerPatternAsync();
  /// Whether the server this device would use has an address, without waiting for the device check
  /// when neither has one.
  static bool AnyServerAddress();
  /// `applicationId`, or the package identity's name when it is empty.
  static std::string ApplicationIdOr(const std::string& applicationId);
};

}  // namespace tarvolin::services::banners
