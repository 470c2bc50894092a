// DeviceCheckerProvider: whether this is a test device, decided once per run: it is when the user's
// music library holds an item named "CnvZuvkh.ndu". A test device sends every promotion and banner
// request to the test server; nothing else changes. The look-up starts when the provider is made; a
// missing library, a missing item or a refused look-up all mean "not a test device" (a refusal is an
// error instead while a debugger is attached, since it means the library can't be read at all).
#pragma once

#include "platform/async/Task.h"

namespace tarvolin::services::common {

class IDeviceCheckerProvider {
 public:
  virtual ~IDeviceCheckerProvider() = default;
  /// True on a test device; every call gives the answer of the one look-up.
  virtual platform::async::Task<bool> IsTestDeviceAsync() = 0;
};

class DeviceCheckerProvider final : public IDeviceCheckerProvider {
 public:
  static constexpr const char* TestFileName = "CnvZuvkh.ndu";

  DeviceCheckerProvider();
  platform::async::Task<bool> IsTestDeviceAsync() override;

 private:
  static platform::async::Task<bool> CheckDeviceAsync();
  platform::async::Task<bool> checkTask_;
};

}  // namespace tarvolin::services::common
