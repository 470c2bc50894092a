// LinuxNetworkInformation: network information read from the kernel's own files — interfaces from
// {sys}/class/net (type, operstate, carrier, wireless), default routes from {proc}/net/route and
// {proc}/net/ipv6_route. An up interface that carries a default route is taken as internet access
// (nothing is sent to check it); an up interface without one gives local access only. The state is
// polled on the Clock; a poll that finds it changed raises NetworkStatusChanged on the clock's
// timer thread. The roots can point at a prepared folder tree for tests.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/async/Clock.h"
#include "platform/system/INetworkInformation.h"

namespace tarvolin::platform::system {

class LinuxNetworkInformation final : public INetworkInformation {
 public:
  static constexpr async::Clock::Duration DefaultPollInterval = std::chrono::seconds(5);

  explicit LinuxNetworkInformation(std::filesystem::path sysRoot = "/sys", std::filesystem::path procRoot = "/proc",
                                   std::shared_ptr<async::Clock> clock = nullptr,
                                   async::Clock::Duration pollInterval = DefaultPollInterval);
  ~LinuxNetworkInformation() override;
  LinuxNetworkInformation(const LinuxNetworkInformation&) = delete;
  LinuxNetworkInformation& operator=(const LinuxNetworkInformation&) = delete;

  std::shared_ptr<const ConnectionProfile> GetInternetConnectionProfile() override;
  Event<>& NetworkStatusChanged() override;

  /// Reads the state now and raises NetworkStatusChanged on this thread when it changed since the
  /// last look; what each poll does.
  void Poll();

  /// The IANA interface type of an interface with kernel device type `arpType`.
  static std::uint32_t IanaTypeOf(unsigned arpType, bool wireless, const std::string& deviceType);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tarvolin::platform::system
