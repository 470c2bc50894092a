// INetworkInformation: what the system says about the device's network — the connection that
// leads to the internet (or, failing that, to a local network) and a report whenever the network's
// state changes. NetworkInformation holds the process's source; tests install a fake one.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "platform/system/ConnectionProfile.h"

namespace tarvolin::platform::system {

class INetworkInformation {
 public:
  virtual ~INetworkInformation() = default;
  /// The connection used for the internet; null when the device has no usable connection. Any thread.
  virtual std::shared_ptr<const ConnectionProfile> GetInternetConnectionProfile() = 0;
  /// Raised on a thread of the source's own (not the UI thread) whenever the network state changed.
  virtual Event<>& NetworkStatusChanged() = 0;
};

}  // namespace tarvolin::platform::system
