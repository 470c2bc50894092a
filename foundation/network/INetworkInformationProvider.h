// INetworkInformationProvider: whether the device can reach the internet, over which kind of
// interface, and a notification on every network status report of the system.
#pragma once

#include <any>

#include "foundation/network/NetworkAvailabilityChangedEventArgs.h"
#include "foundation/network/NetworkType.h"
#include "platform/core/Event.h"

namespace tarvolin::foundation::network {

using NetworkAvailabilityChangedEvent = platform::Event<const std::any&, const NetworkAvailabilityChangedEventArgs&>;

class INetworkInformationProvider {
 public:
  virtual ~INetworkInformationProvider() = default;
  /// Whether the connection has full internet access, as of the last status report. Answers at once
  /// despite its name; any thread.
  virtual bool GetIsNetworkAvailableAsync() = 0;
  /// The interface type of that connection; Unknown without one. Any thread.
  virtual network::NetworkType NetworkType() = 0;
  /// Raised on the system's network thread (not the UI thread) on every status report, whether or
  /// not the availability changed; the sender is the provider.
  virtual NetworkAvailabilityChangedEvent& NetworkAvailabilityChanged() = 0;
};

}  // namespace tarvolin::foundation::network
