// What the promotion tests share: the factory bindings the request layer needs (an application
// information service with a settable device type, a fresh test-device check), a fresh publisher
// provider, unhandled errors collected instead of ending the test, settings helpers, and a stand-in
// navigation provider the test moves between pages.
#pragma once

#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/KnownFolders.h"
#include "services/common/DeviceCheckerProvider.h"
#include "services/promotion/PublisherProvider.h"
#include "tests/support/TestSupport.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::testing {

// The factory creates the bound instance, so what a test varies is held in statics: it can be set
// without reaching that object. The values outlive a test, which is why the PromotionTestBase
// constructor puts both back.
class PromotionApplicationInfo : public foundation::application::IApplicationInfo {
 public:
  static inline foundation::application::DeviceType Device = foundation::application::DeviceType::Desktop;
  static inline bool FirstRun = false;
  // ExpectedIdentification in RequestTests.cpp compares the X-Application-Version header with this
  // literal, so the two must change together.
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
  bool IsApplicaitionFirstRun() const override { return FirstRun; }
};

/// The pages as the promotion modules see them: the test moves between them. A source in Unmapped
/// is refused as the provider refuses a page it has no mapping for.
class StandInNavigation final : public workflow::IApplicationNavigationProvider {
 public:
  // Empty until the first Navigate, because there is no entry to ask yet.
  std::optional<workflow::NavigationSource> CurrentSource() const override { return current_ ? current_->Source : std::nullopt; }
  std::shared_ptr<workflow::NavigationParameters> Parameters() const override { return nullptr; }
  std::shared_ptr<workflow::NavigationEntry> CurrentEntry() const override { return current_; }
  std::shared_ptr<workflow::NavigationEntry> TargetEntry() const override { return current_; }
  // The stack includes the current entry, so BackStackDepth is 1 after the first Navigate, not 0.
  const std::vector<std::shared_ptr<workflow::NavigationEntry>>& NavigationStack() const override { return stack_; }
  bool IsStackRestoringNow() const override { return false; }
  int BackStackDepth() const override { return static_cast<int>(stack_.size()); }
  bool CanGoBack() const override { return false; }
  workflow::NavigationProviderEvent& NavigationCanceled() override { return canceled_; }
  workflow::NavigationProviderEvent& Navigated() override { return navigated_; }
  workflow::NavigationProviderCancellableEvent& Navigating() override { return navigating_; }
  workflow::NavigationEntryRemovedEvent& BackEntryRemoved() override { return removed_; }
  void Initialize(std::shared_ptr<platform::ui::Frame>, std::shared_ptr<workflow::NavigationMapper>) override {}
  void GoBack() override {}
  void Navigate(workflow::NavigationSource source, std::shared_ptr<workflow::NavigationParameters>) override { Navigate(source); }
  void Navigate(workflow::NavigationSource source) override {
    // The refusal comes before any state changes: current entry and stack stay as they were and no
    // event is raised.
    if (Unmapped.contains(source)) throw platform::ArgumentException("The page is not mapped.", "source");
    auto entry = std::make_shared<workflow::NavigationEntry>();
    entry->Source = source;
    // Null on the first navigation, so a Navigated handler has to accept a missing previous entry.
    auto from = current_;
    current_ = entry;
    stack_.push_back(entry);
    // Raised last, so a handler that asks the provider for its current entry or its stack already
    // gets the new page. The cast matters: std::any remembers the exact type put in, and a handler
    // can only take out the interface pointer if that is what was stored. Navigating,
    // NavigationCanceled and BackEntryRemoved can be subscribed to, but this class never raises
    // them.
    navigated_.Invoke(std::any(static_cast<workflow::IApplicationNavigationProvider*>(this)),
                      workflow::NavigationProviderEventArgs(from, entry, workflow::NavigationMode::New));
  }
  void RemoveBackEntry() override {}
  platform::async::Task<> RestoreHistory() override { return platform::async::CompletedTask(); }
  platform::async::Task<> SaveHistory() override { return platform::async::CompletedTask(); }

  // Filled directly by the test; a source takes effect with the next Navigate to it and does not
  // touch entries already on the stack.
  std::set<workflow::NavigationSource> Unmapped;

 private:
  std::shared_ptr<workflow::NavigationEntry> current_;
  std::vector<std::shared_ptr<workflow::NavigationEntry>> stack_;
  workflow::NavigationProviderEvent canceled_, navigated_;
  workflow::NavigationProviderCancellableEvent navigating_;
  workflow::NavigationEntryRemovedEvent removed_;
};

// Prepares the process-wide state the promotion code reads, namely factory bindings, publisher
// provider and error handler, before a derived fixture's own constructor runs. A derived fixture
// can therefore use Settings() or rebind a service in its constructor.
class PromotionTestBase : public ::testing::Test {
 protected:
  PromotionTestBase() {
    PromotionApplicationInfo::Device = foundation::application::DeviceType::Desktop;
    PromotionApplicationInfo::FirstRun = false;
    auto& factory = foundation::Factory::CommonFactory();
    // Bound anew for every test, since a test may put another implementation behind the same
    // interface.
    factory.Bind<foundation::application::IApplicationInfo, PromotionApplicationInfo>(foundation::LifetimeMode::Singleton);
    ResetRun();
    // The handler holds a pointer to this fixture, so it must be gone before the fixture's members
    // are.
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) {
      std::lock_guard lock(errorsMutex_);
      unhandled_.push_back(error);
    });
  }
  // Members of a derived fixture, such as a loopback server, are already destroyed here. The error
  // handler goes first because it refers to this object; the application data is closed after the
  // publisher provider has been released.
  ~PromotionTestBase() override {
    platform::async::SetUnhandledErrorHandler(nullptr);
    services::promotion::PublisherProvider::SetInstance(nullptr);
    platform::storage::ApplicationData::CloseAll();
  }

  /// A new run: a fresh publisher provider and a fresh test-device check.
  static void ResetRun() {
    // A test calls ResetRun again after adding or removing the marker file, because what the run
    // has found out so far is kept.
    services::promotion::PublisherProvider::SetInstance(std::make_shared<services::promotion::PublisherProvider>());
    // Binding the singleton again drops the remembered answer of the device check, so the next
    // request looks for the marker anew.
    foundation::Factory::CommonFactory()
        .Bind<services::common::IDeviceCheckerProvider, services::common::DeviceCheckerProvider>(
            foundation::LifetimeMode::Singleton);
  }

  // Hands out the live values by reference: an Insert or Remove here is what the request code
  // reads next.
  static platform::storage::ApplicationDataContainerSettings& Settings() {
    return platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  }
  // Writing the marker does not by itself change a check that was already made, so the tests
  // follow it with ResetRun.
  static void MarkTestDevice() { WriteFile(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu", ""); }

  std::size_t UnhandledCount() {
    std::lock_guard lock(errorsMutex_);
    return unhandled_.size();
  }

 private:
  // An error may be reported on another thread while the test reads the count, so both sides take
  // this lock.
  std::mutex errorsMutex_;
  std::vector<std::exception_ptr> unhandled_;
};

}  // namespace tarvolin::testing
