// The kind of network interface a connection runs over, as a number of the IANA ifType registry.
// The names are the kinds the application tells apart; any other number the system reports is kept
// as it is (a NetworkType may hold a value without a name).
#pragma once

#include <cstdint>

namespace tarvolin::foundation::network {

enum class NetworkType : std::int32_t {
  Unknown = 0,
  Other = 1,
  Ethernet = 6,
  PPP = 23,
  SoftwareLoopback = 24,
  ATM = 37,
  WiFi = 71,
  Tunnel = 131,
  GTP = 216,
  WMAN = 237,
  WWAN3G = 243,
  WWAN3GPP2 = 244,
};

}  // namespace tarvolin::foundation::network
