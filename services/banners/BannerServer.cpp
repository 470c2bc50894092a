/*
 * Works out which server address this device uses and which application identifier goes with its
 * requests. The device check picks one of two settings, and ServerBase turns that setting into a
 * base address or into nullopt, which callers take as banners being off.
 */
#include "services/banners/BannerServer.h"

#include "foundation/injection/Factory.h"
#include "platform/appmodel/Package.h"
#include "services/common/AddressRule.h"
#include "services/common/DeviceCheckerProvider.h"

namespace tarvolin::services::banners {

namespace {

std::optional<std::string> ServerBase(const char* key, const char* port) {
  auto address = common::AddressRule::ReadSetting(key);
  if (address.empty()) return std::nullopt;
  std::string base = "http://" + address + (port ? std::string(":") + port : std::string()) + "/";
  if (!common::AddressRule::IsHttpAddress(base)) return std::nullopt;
  return base;
}

}  // namespace

platform::async::Task<bool> DeviceCheckerProvider::IsTestDeviceAsync() {
  auto& factory = foundation::Factory::CommonFactory();
  // A binding made earlier is kept, so whichever client comes first decides the checker and both
  // use its single instance.
  if (!factory.IsBindingExist<common::IDeviceCheckerProvider>())
    factory.Bind<common::IDeviceCheckerProvider, common::DeviceCheckerProvider>(
        foundation::LifetimeMode::Singleton);
  return factory.GetInstance<common::IDeviceCheckerProvider>()->IsTestDeviceAsync();
}

// True when either setting is valid, so GetRigthServerPatternAsync can still give nullopt, for
// instance when only the test address is set and this is no test device.
bool BannerServer::AnyServerAddress() {
  return ServerBase(ServerAddressSettingKey, nullptr) || ServerBase(TestServerAddressSettingKey, TestServerPort);
}

platform::async::Task<std::optional<std::string>> BannerServer::GetRigthServerPatternAsync() {
  auto checking = DeviceCheckerProvider::IsTestDeviceAsync();
  const bool testDevice = co_await checking.ConfigureAwait(false);
  co_return testDevice ? ServerBase(TestServerAddressSettingKey, TestServerPort)
                       : ServerBase(ServerAddressSettingKey, nullptr);
}

std::string BannerServer::ApplicationIdOr(const std::string& applicationId) {
  if (!applicationId.empty()) return applicationId;
  auto package = platform::appmodel::Package::Current();
  return package ? package->Id().Name : std::string();
}

}  // namespace tarvolin::services::banners
