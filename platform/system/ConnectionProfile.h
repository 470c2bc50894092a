// ConnectionProfile: one network connection as the system sees it — how far it reaches and the
// adapter it runs over. NetworkAdapter carries the adapter's interface type as a number of the IANA
// ifType registry (6 Ethernet, 71 WiFi, 24 loopback, ...), so callers can name what they know and
// keep any other number as it is.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/NetworkConnectivityLevel.h"

namespace tarvolin::platform::system {

class NetworkAdapter {
 public:
  NetworkAdapter(std::string name, std::uint32_t ianaInterfaceType)
      : name_(std::move(name)), ianaInterfaceType_(ianaInterfaceType) {}
  /// The system's name of the interface ("eth0", "wlp2s0").
  const std::string& Name() const noexcept { return name_; }
  std::uint32_t IanaInterfaceType() const noexcept { return ianaInterfaceType_; }

 private:
  std::string name_;
  std::uint32_t ianaInterfaceType_;
};

class ConnectionProfile {
 public:
  ConnectionProfile(NetworkConnectivityLevel level, NetworkAdapter adapter) : level_(level), adapter_(std::move(adapter)) {}
  NetworkConnectivityLevel GetNetworkConnectivityLevel() const noexcept { return level_; }
  const system::NetworkAdapter& NetworkAdapter() const noexcept { return adapter_; }

 private:
  NetworkConnectivityLevel level_;
  system::NetworkAdapter adapter_;
};

}  // namespace tarvolin::platform::system
