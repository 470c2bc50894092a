// Application information with fixed answers, for code that asks the factory what is running.
#pragma once

#include <string>

#include "foundation/application/IApplicationInfo.h"

namespace tarvolin::testing {

// Bound in the factory where tested code asks for application information. The answers are
// constants, except for the internal name, which a test can replace through the setter.
class TestApplicationInfo : public foundation::application::IApplicationInfo {
 public:
  std::string Version() const override { return "1.2.3.4"; }
  std::string ProductId() const override { return "Tarvolin.Tests"; }
  // Differs from the internal name, so a test can tell which of the two a LoggedError took as its
  // product name: it expects "TarvolinInternal".
  std::string ProductName() const override { return "Tarvolin"; }
  std::string ApplicationInternalName() const override { return internalName_; }
  void SetApplicationInternalName(std::string name) override { internalName_ = std::move(name); }
  std::string PublisherName() const override { return "Tests"; }
  std::string StoreLink() const override { return {}; }
  foundation::application::DeviceType DeviceType() const override { return foundation::application::DeviceType::Desktop; }
  platform::DateTime InstallDate() const override { return {}; }
  platform::DateTime LastUpdateDate() const override { return {}; }
  bool IsApplicationUpdated() const override { return false; }
  bool IsApplicaitionFirstRun() const override { return false; }

 private:
  std::string internalName_ = "TarvolinInternal";
};

}  // namespace tarvolin::testing
