// NetworkInformation: the process's network-information source. The application uses the Linux
// one (interfaces from /sys, routes from /proc, watched by polling); tests put a fake in its place
// before the code under test asks for it.
#pragma once

#include <memory>

#include "platform/system/INetworkInformation.h"

namespace tarvolin::platform::system {

class NetworkInformation {
 public:
  NetworkInformation() = delete;
  /// The current source, created on first use (the Linux source over /sys and /proc). Any thread.
  static std::shared_ptr<INetworkInformation> Current();
  /// Replaces the source; null brings back the Linux one on the next Current().
  static void SetCurrent(std::shared_ptr<INetworkInformation> source);
};

}  // namespace tarvolin::platform::system
