/*
 * Turns a service path into the link of the server this device should talk to, and notes once when
 * there is none. GetRightLink asks the device checker whether this is a test device, checks that
 * server's address from the settings, then builds the link with TestUrlResorve or UrlResorve. An
 * empty optional means the client is off, and no request may be sent.
 */
#include "services/promotion/requests/RequestExtensions.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "foundation/injection/Factory.h"
#include "services/common/AddressRule.h"
#include "services/common/DeviceCheckerProvider.h"
#include "services/promotion/requests/Constants.h"

namespace tarvolin::services::promotion::requests {

namespace {

// The slash before the path is added here, so a path is passed without one: "a/b" ends the link in
// "/a/b", while "/a/b" would end it in "//a/b".
std::string ProductionLink(const std::string& domain, const std::string& subDomain, const std::string& path) {
  return "http://" + subDomain + "." + domain + "/" + path;
}

std::string TestLink(const std::string& address, const std::string& port, const std::string& path) {
  return "http://" + address + ":" + port + "/" + path;
}

std::shared_ptr<common::IDeviceCheckerProvider> DeviceChecker() {
  auto& factory = foundation::Factory::CommonFactory();
  // Binds the default checker only when none is bound, so a binding made earlier by the
  // application stays in force.
  if (!factory.IsBindingExist<common::IDeviceCheckerProvider>())
    factory.Bind<common::IDeviceCheckerProvider, common::DeviceCheckerProvider>(foundation::LifetimeMode::Singleton);
  return factory.GetInstance<common::IDeviceCheckerProvider>();
}

}  // namespace

std::string RequestExtensions::UrlResorve(const std::string& address) {
  return ProductionLink(common::AddressRule::ReadSetting(Constants::ServerDomainSettingKey),
                        Constants::SubDomainOf(address), address);
}

std::string RequestExtensions::TestUrlResorve(const std::string& address) {
  return TestLink(common::AddressRule::ReadSetting(Constants::TestServerAddressSettingKey),
                  Constants::TestPortOf(address), address);
}

platform::async::Task<std::optional<std::string>> RequestExtensions::GetRightLink(std::string address) {
  auto checking = DeviceChecker()->IsTestDeviceAsync();
  const bool testDevice = co_await checking.ConfigureAwait(false);
  // The server's own address is checked once with a service the table knows; a path the table doesn't
  // know then gives a link the exchange refuses.
  if (testDevice) {
    auto server = common::AddressRule::ReadSetting(Constants::TestServerAddressSettingKey);
    if (server.empty() || !common::AddressRule::IsHttpAddress(TestLink(server, Constants::TestPortCoreApi, "")))
      co_return std::nullopt;
    co_return TestUrlResorve(address);
  }
  auto domain = common::AddressRule::ReadSetting(Constants::ServerDomainSettingKey);
  if (domain.empty() || !common::AddressRule::IsHttpAddress(ProductionLink(domain, Constants::DomenPartCoreApi, "")))
    co_return std::nullopt;
  co_return UrlResorve(address);
}

void RequestExtensions::NoteClientOff() {
  static std::atomic<bool> noted{false};
  // The exchange returns the former value in one atomic step, so among threads arriving together
  // just one sees false and goes on. The flag is set before the terminal check: a first call made
  // with a terminal attached uses up the note for the rest of the process.
  if (noted.exchange(true)) return;
  // Standard error is the terminal's screen when the terminal front end runs: stay quiet there.
  if (!::isatty(STDERR_FILENO))
    std::fprintf(stderr,
                 "tarvolin: the promotion client is off: no valid server address is set (\"%s\", or \"%s\" on a "
                 "test device)\n",
                 Constants::ServerDomainSettingKey, Constants::TestServerAddressSettingKey);
}

}  // namespace tarvolin::services::promotion::requests
