// The entry point of the cross-promotion client. The activation starts it once per run, never for a
// file activation, and does not wait: it refreshes the device identity, asks the promotion server which
// services are enabled (sending the device's MAC address; the last answer kept serves when the server
// cannot be reached) and starts one module per enabled service, each resolved from the factory and not
// awaited. Every action a module reports is passed on through the process-wide OnActionOccurred.
//
// Without a promotion server address nothing is refreshed, asked or started. A service listed twice
// starts once; a number outside the table ends the start there with ArgumentOutOfRangeException
// ("service"), the modules before it running on. A failed start-up faults the task (the activation
// reports it to the unhandled-error handler) and the client stays idle for the run.
//
// Making the instance binds the modules and the test-device check in the factory, where nothing is
// bound yet.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/async/Task.h"
#include "services/promotion/IModule.h"
#include "services/promotion/ServicesCacher.h"

namespace tarvolin::services::promotion {

class IDistributor {
 public:
  virtual ~IDistributor() = default;
  virtual platform::async::Task<> InitializeAsync() = 0;
};

class Distributor final : public IDistributor {
 public:
  static constexpr const char* MacAddressHeaderKey = "X-Mac-Address";

  /// The process-wide distributor, created on first use. Any thread.
  static Distributor& Instance();

  /// Starts the client once; a later call completes at once. Entered on the UI thread; continues on
  /// the thread pool and completes once every module has been started.
  platform::async::Task<> InitializeAsync() override;
  /// Lets a later InitializeAsync run again (tests: each stands for a new run).
  void ClearInitialize() { isInitialized_.store(false); }
  /// The services the server (or the cache) names; none without an answer.
  platform::async::Task<std::optional<ServicesList>> GetAvailableServices();

  /// Listens to the module's actions and end, then starts it without waiting.
  static void LaunchModule(const std::shared_ptr<IModule>& module);
  /// Every module's actions, passed on with no sender; raised on the thread the module reports from.
  static PromotionActionEvent& OnActionOccurred();

 private:
  Distributor();
  static std::shared_ptr<IModule> ModuleFor(Services service);

  std::atomic<bool> isInitialized_{false};
};

}  // namespace tarvolin::services::promotion
