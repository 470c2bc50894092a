// NetworkInformationProvider: follows the system's network information (platform NetworkInformation)
// and keeps the two answers callers ask for. Both are refreshed on every status report of the system,
// before NetworkAvailabilityChanged is raised for that report.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/network/INetworkInformationProvider.h"
#include "platform/system/INetworkInformation.h"

namespace tarvolin::foundation::network {

class NetworkInformationProvider final : public INetworkInformationProvider {
 public:
  /// Follows the process's network information source.
  NetworkInformationProvider();
  /// Follows `source`.
  explicit NetworkInformationProvider(std::shared_ptr<platform::system::INetworkInformation> source);
  ~NetworkInformationProvider() override = default;

  bool GetIsNetworkAvailableAsync() override { return isNetworkAvailable.load(); }
  network::NetworkType NetworkType() override { return networkType.load(); }
  NetworkAvailabilityChangedEvent& NetworkAvailabilityChanged() override { return networkAvailabilityChanged; }

 private:
  void DetermineConnection();
  void OnNetworkStatusChanged();

  std::shared_ptr<platform::system::INetworkInformation> source;
  std::atomic<bool> isNetworkAvailable{false};
  std::atomic<network::NetworkType> networkType{network::NetworkType::Unknown};
  NetworkAvailabilityChangedEvent networkAvailabilityChanged;
  // Declared last so that it is removed first: no report reaches a half-destroyed provider.
  platform::EventSubscription statusSubscription;
};

}  // namespace tarvolin::foundation::network
