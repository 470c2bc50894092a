/*
 * Keeps the latest connection state in two atomics, so the getters answer from any thread without
 * asking the system. The constructor subscribes and takes a first reading. Each later report takes
 * a new one before the event is raised.
 */
#include "foundation/network/NetworkInformationProvider.h"

#include <limits>

#include "platform/system/NetworkInformation.h"

namespace tarvolin::foundation::network {

NetworkInformationProvider::NetworkInformationProvider()
    : NetworkInformationProvider(platform::system::NetworkInformation::Current()) {}

NetworkInformationProvider::NetworkInformationProvider(std::shared_ptr<platform::system::INetworkInformation> source)
    : source(std::move(source)) {
  auto& statusChanged = this->source->NetworkStatusChanged();
  // Subscribed before the first reading, so that a change arriving in between is not missed.
  statusSubscription = platform::EventSubscription(statusChanged, statusChanged.Add([this] { OnNetworkStatusChanged(); }));
  DetermineConnection();
}

void NetworkInformationProvider::DetermineConnection() {
  auto profile = source->GetInternetConnectionProfile();
  if (!profile) {
    networkType = network::NetworkType::Unknown;
    isNetworkAvailable = false;
    return;
  }
  // A profile with a lower connectivity level counts as unavailable, yet its interface type is
  // still kept.
  const bool available =
      profile->GetNetworkConnectivityLevel() == platform::system::NetworkConnectivityLevel::InternetAccess;
  const std::uint32_t type = profile->NetworkAdapter().IanaInterfaceType();
  // NetworkType is a signed 32-bit enumeration: a number above 2147483647 does not fit and becomes
  // Unknown.
  networkType = type > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                    ? network::NetworkType::Unknown
                    : static_cast<network::NetworkType>(type);
  isNetworkAvailable = available;
}

void NetworkInformationProvider::OnNetworkStatusChanged() {
  DetermineConnection();
  if (networkAvailabilityChanged.HasHandlers()) {
    const NetworkAvailabilityChangedEventArgs args(isNetworkAvailable.load());
    // The std::any holds an interface pointer, so a handler must cast to
    // INetworkInformationProvider*, not to the concrete class.
    networkAvailabilityChanged.Invoke(std::any(static_cast<INetworkInformationProvider*>(this)), args);
  }
}

}  // namespace tarvolin::foundation::network
