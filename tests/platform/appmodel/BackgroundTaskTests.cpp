/*
 * Checks that a maintenance task runs once after the package version changes, and that
 * registration refuses an incomplete builder. A test registers a task under one version, swaps the
 * current package for a newer one, and asks BackgroundTaskHost to run whatever is due.
 * CountingTask keeps its deferral in a shared variable, so the test decides when the run ends.
 * Registrations and the current package are process-wide and have to be put back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/appmodel/BackgroundTask.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;

namespace {
std::atomic<int> runs{0};
// Guards heldDeferral, which Run writes while another thread polls it through HeldDeferral.
std::mutex deferralMutex;
std::shared_ptr<BackgroundTaskDeferral> heldDeferral;

std::shared_ptr<BackgroundTaskDeferral> HeldDeferral() {
  std::lock_guard lock(deferralMutex);
  return heldDeferral;
}

class CountingTask : public IBackgroundTask {
 public:
  void Run(IBackgroundTaskInstance& instance) override {
    // Taking a deferral keeps the task open after Run returns, until someone calls Complete on it.
    auto deferral = instance.GetDeferral();
    std::lock_guard lock(deferralMutex);
    heldDeferral = deferral;
    ++runs;
  }
};
// Registration happens while this constant is initialised, before any test body runs, and the test
// asserts its result first.
const bool registered = BackgroundTaskHost::RegisterEntryPoint(
    "Tests.CountingTask", [] { return std::make_shared<CountingTask>(); });

// Copies the default package and changes the version alone, so that a switch between two of these
// looks like an update of the same application.
std::shared_ptr<const Package> PackageOfVersion(const char* version) {
  auto current = Package::CreateDefault();
  PackageId id = current->Id();
  id.Version = PackageVersion::Parse(version);
  return std::make_shared<Package>(id, current->DisplayName(), current->PublisherDisplayName(),
                                   current->InstalledLocation());
}

struct PackageScope {
  // SetCurrent returns the package it replaces, which the destructor puts back.
  explicit PackageScope(const char* version) : previous(Package::SetCurrent(PackageOfVersion(version))) {}
  ~PackageScope() { Package::SetCurrent(previous); }
  std::shared_ptr<const Package> previous;
};

}  // namespace

TEST(BackgroundTaskTests, AMaintenanceTaskRunsAtTheFirstStartAfterAnUpdateOnly) {
  ASSERT_TRUE(registered);
  tarvolin::testing::UiThreadScope ui;
  runs = 0;
  {
    PackageScope v1("1.0.0.3");
    BackgroundTaskBuilder builder;
    builder.Name = "Updated";
    builder.TaskEntryPoint = "Tests.CountingTask";
    builder.AddCondition(SystemCondition(SystemConditionType::UserPresent));
    builder.SetTrigger(std::make_shared<MaintenanceTrigger>(15, false));
    auto registration = builder.Register();
    EXPECT_EQ(BackgroundTaskRegistration::AllTasks().count(registration->TaskId()), 1u);
    // The task was registered under this same version, so no update has happened and nothing is
    // due.
    EXPECT_EQ(ui.dispatcher->RunUntil(BackgroundTaskHost::RunDueTasksAsync()), 0);
  }
  {
    PackageScope v2("1.0.0.4");
    auto first = BackgroundTaskHost::RunDueTasksAsync();
    // The polling runs in the background while RunUntil keeps the dispatcher pumping, so the task
    // can start even if it needs the UI thread.
    ui.dispatcher->RunUntil(async::Run([] {
      while (!HeldDeferral()) std::this_thread::yield();
    }));
    EXPECT_FALSE(first.IsCompleted());
    HeldDeferral()->Complete();
    EXPECT_EQ(ui.dispatcher->RunUntil(first), 1);
    EXPECT_EQ(ui.dispatcher->RunUntil(BackgroundTaskHost::RunDueTasksAsync()), 0);
  }
  EXPECT_EQ(runs.load(), 1);
  auto all = BackgroundTaskRegistration::AllTasks();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.begin()->second->Name(), "Updated");
  // The registration outlives both package scopes; left in place, it would break the next test's
  // check for an empty list.
  all.begin()->second->Unregister(true);
  EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}

TEST(BackgroundTaskTests, RegistrationNeedsATriggerAndAnEntryPoint) {
  BackgroundTaskBuilder builder;
  builder.Name = "x";
  EXPECT_THROW(builder.Register(), InvalidOperationException);
  builder.SetTrigger(std::make_shared<MaintenanceTrigger>(15, false));
  // A name and a trigger are set by now, so this failure comes from the missing entry point.
  EXPECT_THROW(builder.Register(), InvalidOperationException);
  EXPECT_TRUE(BackgroundTaskRegistration::AllTasks().empty());
}
