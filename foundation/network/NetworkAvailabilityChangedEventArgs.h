// The argument of NetworkAvailabilityChanged: whether the device has internet access after the
// change that was reported.
#pragma once

#include "platform/core/EventArgs.h"

namespace tarvolin::foundation::network {

class NetworkAvailabilityChangedEventArgs : public platform::EventArgs {
 public:
  NetworkAvailabilityChangedEventArgs() = default;
  explicit NetworkAvailabilityChangedEventArgs(bool isConnected) : isConnected_(isConnected) {}

  bool IsConnected() const noexcept { return isConnected_; }
  void SetIsConnected(bool value) noexcept { isConnected_ = value; }

 private:
  bool isConnected_ = false;
};

}  // namespace tarvolin::foundation::network
