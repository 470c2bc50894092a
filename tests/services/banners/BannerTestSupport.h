// What the banner tests share: a UI thread with a manual clock and a window, a loopback banner server
// named in "BannerServerAddress", a fresh run of the banner library over the test's data folder (its
// own list cache, image folder and view counts), a network that can be switched off, unhandled errors
// collected, small picture files, and a wait for work that ends on other threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/cache/CacheProvider.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/network/INetworkInformationProvider.h"
#include "foundation/storage/BufferedStorageProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Tasks.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "services/banners/BannerRequest.h"
#include "services/banners/BannerServer.h"
#include "services/banners/BannersProvider.h"
#include "services/banners/ImageCacher.h"
#include "services/banners/MetricProvider.h"
#include "services/banners/SelfProvider.h"
#include "services/common/DeviceCheckerProvider.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::testing {

class SwitchableNetwork : public foundation::network::INetworkInformationProvider {
 public:
  static inline std::atomic<bool> Available{true};
  bool GetIsNetworkAvailableAsync() override { return Available; }
  foundation::network::NetworkType NetworkType() override { return foundation::network::NetworkType::Unknown; }
  foundation::network::NetworkAvailabilityChangedEvent& NetworkAvailabilityChanged() override { return changed_; }

 private:
  foundation::network::NetworkAvailabilityChangedEvent changed_;
};

/// A PNG file's first bytes: signature and header of a `width` × `height` picture (what the image
/// element reads).
inline std::string PngBytes(unsigned width, unsigned height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  bytes += std::string("\0\0\0\x0dIHDR", 8);
  for (unsigned value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
  bytes += std::string("\x08\x02\0\0\0", 5);
  bytes += std::string(4, '\0');
  return bytes;
}

class BannerTestBase : public ::testing::Test {
 protected:
  BannerTestBase() {
    SwitchableNetwork::Available = true;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::network::INetworkInformationProvider, SwitchableNetwork>(foundation::LifetimeMode::Singleton);
    factory.Bind<services::common::IDeviceCheckerProvider, services::common::DeviceCheckerProvider>(
        foundation::LifetimeMode::Singleton);
    fileSystem = std::make_shared<foundation::files::FileSystemProvider>();
    storage = std::make_shared<foundation::storage::StorageProvider>(fileSystem);
    buffered = std::make_unique<foundation::storage::BufferedStorageProvider>(storage);
    cache = std::make_unique<foundation::cache::CacheProvider>(storage, fileSystem, *buffered, ui.clock);
    services::banners::BannersProvider::SetCache(cache.get());
    services::banners::ImageCacher::SetInstance(
        std::make_shared<services::banners::ImageCacher>(platform::storage::AppDataPaths::LocalFolder()));
    NewMetricRun();
    services::banners::SelfProvider::ResetRun();
    services::banners::Randomizer::Seed(7);
    services::banners::RequestCore::ResetDefaultHeaders(MakeScratchFolder("sys"));
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) {
      std::lock_guard lock(errorsMutex_);
      unhandled_.push_back(error);
    });
  }
  ~BannerTestBase() override {
    services::banners::SelfProvider::ResetRun();
    services::banners::BannersProvider::SetCache(nullptr);
    services::banners::ImageCacher::SetInstance(nullptr);
    services::banners::MetricProvider::SetInstance(nullptr);
    services::banners::RequestCore::ResetDefaultHeaders();
    if (cache) cache->FlushLifetimesAsync().Wait();
    platform::async::SetUnhandledErrorHandler(nullptr);
    platform::storage::ApplicationData::CloseAll();
  }

  /// A new view-count provider over the same file, as after a restart.
  void NewMetricRun() {
    services::banners::MetricProvider::SetInstance(std::make_shared<services::banners::MetricProvider>(storage));
  }
  static void SetSetting(const std::string& key, const std::string& value) {
    platform::storage::ApplicationData::Current()->LocalSettings()->Values().Insert(key, value);
  }
  /// Starts the server and names it as the banner server.
  void StartServer() {
    server.Start();
    SetSetting(services::banners::BannerServer::ServerAddressSettingKey, "127.0.0.1:" + std::to_string(server.Port()));
  }
  /// Pumps the UI thread until `done` holds, for work that ends on other threads (a 10-second
  /// watchdog fails the test instead of hanging).
  bool Eventually(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      ui.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  template <typename T>
  T Await(const platform::async::Task<T>& task) {
    return ui.dispatcher->RunUntil(task, std::chrono::seconds(20));
  }
  std::size_t UnhandledCount() {
    std::lock_guard lock(errorsMutex_);
    return unhandled_.size();
  }
  std::size_t CountOf(const std::string& path) {
    std::size_t count = 0;
    for (const auto& request : server.Requests()) count += request.path == path;
    return count;
  }

  UiTestScope ui;
  LoopbackHttpServer server;
  std::shared_ptr<foundation::files::FileSystemProvider> fileSystem;
  std::shared_ptr<foundation::storage::StorageProvider> storage;
  std::unique_ptr<foundation::storage::BufferedStorageProvider> buffered;
  std::unique_ptr<foundation::cache::CacheProvider> cache;

 private:
  std::mutex errorsMutex_;
  std::vector<std::exception_ptr> unhandled_;
};

}  // namespace tarvolin::testing
