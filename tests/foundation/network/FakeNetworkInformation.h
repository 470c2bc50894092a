// A network-information source whose connection the test sets and whose status reports the test
// raises by hand.
#pragma once

#include <memory>
#include <mutex>

#include "platform/system/INetworkInformation.h"

namespace tarvolin::testing {

class FakeNetworkInformation final : public platform::system::INetworkInformation {
 public:
  void SetProfile(std::shared_ptr<const platform::system::ConnectionProfile> profile) {
    std::lock_guard lock(mutex_);
    profile_ = std::move(profile);
  }
  void SetProfile(platform::system::NetworkConnectivityLevel level, std::uint32_t ianaType) {
    SetProfile(std::make_shared<platform::system::ConnectionProfile>(level, platform::system::NetworkAdapter("test0", ianaType)));
  }
  /// One status report of the system.
  void Report() { changed_.Invoke(); }

  std::shared_ptr<const platform::system::ConnectionProfile> GetInternetConnectionProfile() override {
    std::lock_guard lock(mutex_);
    return profile_;
  }
  platform::Event<>& NetworkStatusChanged() override { return changed_; }

 private:
  std::mutex mutex_;
  std::shared_ptr<const platform::system::ConnectionProfile> profile_;
  platform::Event<> changed_;
};

}  // namespace tarvolin::testing
