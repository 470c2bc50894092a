// What the promotion tests share: the factory bindings the request layer needs (an application
// information service with a settable device type, a fresh test-device check), a fresh publisher
// provider, unhandled errors collected instead of ending the test, and settings helpers.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "platform/async/Tasks.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/KnownFolders.h"
#include "services/promotion/DeviceCheckerProvider.h"
#include "services/promotion/PublisherProvider.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing {

class PromotionApplicationInfo : public foundation::application::IApplicationInfo {
 public:
  static inline foundation::application::DeviceType Device = foundation::application::DeviceType::Desktop;
  std::string Version() const override { return "1.2.3.0"; }
  std::string ProductId() const override { return "product"; }
  std::string ProductName() const override { return "Tarvolin"; }
  std::string ApplicationInternalName() const override { return "Tarvolin"; }
  void SetApplicationInternalName(std::string) override {}
  std::string PublisherName() const override { return "DeriziVazoviz"; }
  std::string StoreLink() const override { return {}; }
  foundation::application::DeviceType DeviceType() const override { return Device; }
  platform::DateTime InstallDate() const override { return {}; }
  platform::DateTime LastUpdateDate() const override { return {}; }
  bool IsApplicationUpdated() const override { return false; }
  bool IsApplicaitionFirstRun() const override { return false; }
};

class PromotionTestBase : public ::testing::Test {
 protected:
  PromotionTestBase() {
    PromotionApplicationInfo::Device = foundation::application::DeviceType::Desktop;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::application::IApplicationInfo, PromotionApplicationInfo>(foundation::LifetimeMode::Singleton);
    ResetRun();
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) {
      std::lock_guard lock(errorsMutex_);
      unhandled_.push_back(error);
    });
  }
  ~PromotionTestBase() override {
    platform::async::SetUnhandledErrorHandler(nullptr);
    services::promotion::PublisherProvider::SetInstance(nullptr);
    platform::storage::ApplicationData::CloseAll();
  }

  /// A new run: a fresh publisher provider and a fresh test-device check.
  static void ResetRun() {
    services::promotion::PublisherProvider::SetInstance(std::make_shared<services::promotion::PublisherProvider>());
    foundation::Factory::CommonFactory()
        .Bind<services::promotion::IDeviceCheckerProvider, services::promotion::DeviceCheckerProvider>(
            foundation::LifetimeMode::Singleton);
  }

  static platform::storage::ApplicationDataContainerSettings& Settings() {
    return platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  }
  static void MarkTestDevice() { WriteFile(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu", ""); }

  std::size_t UnhandledCount() {
    std::lock_guard lock(errorsMutex_);
    return unhandled_.size();
  }

 private:
  std::mutex errorsMutex_;
  std::vector<std::exception_ptr> unhandled_;
};

}  // namespace tarvolin::testing
