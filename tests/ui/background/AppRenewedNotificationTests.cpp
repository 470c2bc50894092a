/*
 * Drives AppRenewedNotification and BackgroundTaskInitializer against process-wide state: the
 * local settings, the current package and the registered toast presenters. Registration writes the
 * texts and the package revision into the settings; a run of the task later compares that stored
 * revision with the installed one and, in the daytime, shows a toast and stores the newer
 * revision. The fixture fixes the time zone, the presenter and the random source. A test must
 * therefore set the settings, the clock and the package before it calls Run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "platform/appmodel/BackgroundTask.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/IToastPresenter.h"
#include "platform/system/ToastNotificationManager.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/background/AppRenewedNotification.h"
#include "ui/background/BackgroundTaskInitializer.h"

using namespace tarvolin::platform;
using namespace tarvolin::ui::background;

namespace {
// Keeps the toast objects themselves, so their texts and options can be examined after Run has
// returned. Show appends under the mutex; the tests read the list directly once the run is over.
class RecordingToastPresenter : public system::IToastPresenter {
 public:
  void Show(const std::shared_ptr<const system::ToastNotification>& toast) override {
    std::lock_guard lock(mutex);
    shown.push_back(toast);
  }
  std::mutex mutex;
  std::vector<std::shared_ptr<const system::ToastNotification>> shown;
};

// Builds a package from the default one with only Version.Revision changed and makes it current
// for the life of the scope. What SetCurrent returned is handed back to it in the destructor, so
// nested scopes must end in reverse order.
class PackageRevisionScope {
 public:
  explicit PackageRevisionScope(std::uint16_t revision) {
    auto current = appmodel::Package::CreateDefault();
    auto id = current->Id();
    id.Version.Revision = revision;
    previous_ = appmodel::Package::SetCurrent(std::make_shared<appmodel::Package>(
        id, current->DisplayName(), current->PublisherDisplayName(), current->InstalledLocation()));
  }
  ~PackageRevisionScope() { appmodel::Package::SetCurrent(previous_); }

 private:
  std::shared_ptr<const appmodel::Package> previous_;
};

// Counts completions through the callback it gives to the deferral. The callback captures this, so
// the instance must outlive the deferrals it hands out.
class Instance : public appmodel::IBackgroundTaskInstance {
 public:
  std::shared_ptr<appmodel::BackgroundTaskDeferral> GetDeferral() override {
    return std::make_shared<appmodel::BackgroundTaskDeferral>([this] { ++completed; });
  }
  std::shared_ptr<appmodel::BackgroundTaskRegistration> Task() const override { return nullptr; }
  int completed = 0;
};

// The task reads and writes these same settings: what a test inserts here is the task's input, and
// what it looks up afterwards is the task's output.
storage::ApplicationDataContainerSettings& Values() {
  return storage::ApplicationData::Current()->LocalSettings()->Values();
}

// 2026-06-01 at the given local hour and minute, in UTC+0.
async::Clock::UtcTime At(int hour, int minute) {
  using namespace std::chrono;
  // The date is midnight UTC as a time point, so At(21, 30) is that midnight plus 21 hours plus 30
  // minutes. The fixture's UTC0 zone makes this the local time as well.
  return sys_days{year{2026} / 6 / 1} + hours(hour) + minutes(minute);
}

// The random source answers with count - 1, the highest index among count choices, which makes the
// drawn sound predictable. The presenter and the random source are set through static functions,
// so the destructor has to undo both or a later test would inherit them.
struct Fixture : ::testing::Test {
  Fixture() {
    system::ToastNotificationManager::AddPresenter(presenter);
    AppRenewedNotification::SetRandomSource([](int count) { return count - 1; });
  }
  ~Fixture() override {
    system::ToastNotificationManager::RemovePresenter(presenter);
    AppRenewedNotification::SetRandomSource(nullptr);
  }
  // Members are built before the constructor body and destroyed after the destructor body, so the
  // zone and the UI thread scope surround both the setup and the cleanup.
  tarvolin::testing::ScopedTimeZone zone{"UTC0"};
  tarvolin::testing::UiThreadScope ui;
  std::shared_ptr<RecordingToastPresenter> presenter = std::make_shared<RecordingToastPresenter>();
};

using AppRenewedNotificationTests = Fixture;
}  // namespace

TEST_F(AppRenewedNotificationTests, RegistrationStoresTheTextsAndRegistersTheTaskOnce) {
  PackageRevisionScope revision(7);
  BackgroundTaskInitializer::RegisterAppRenewedNotificationTask("ms-appx:///Assets/Logo.png", "Updated",
                                                                "What is new");
  // An identical second registration must not leave a second task behind; the size check on
  // AllTasks below shows this.
  BackgroundTaskInitializer::RegisterAppRenewedNotificationTask("ms-appx:///Assets/Logo.png", "Updated",
                                                                "What is new");
  EXPECT_EQ(Values().Lookup("AppRenewedImage").Get<std::string>(), "ms-appx:///Assets/Logo.png");
  EXPECT_EQ(Values().Lookup("AppRenewedtextHeading").Get<std::string>(), "Updated");
  EXPECT_EQ(Values().Lookup("AppRenewedTextBodyWrap").Get<std::string>(), "What is new");
  // The revision is no argument of the registration. It comes from the current package, here the 7
  // of the scope above.
  EXPECT_EQ(Values().Lookup("Revision").Get<std::uint16_t>(), 7);
  auto tasks = appmodel::BackgroundTaskRegistration::AllTasks();
  ASSERT_EQ(tasks.size(), 1u);
  const auto& task = *tasks.begin()->second;
  EXPECT_EQ(task.Name(), "AppRenewedNotification");
  EXPECT_EQ(task.TaskEntryPoint(), "AppRenewalBackgroundTask.AppRenewedNotification");
  // The cast gives null for a trigger of another kind, so the assertion has to come before the
  // pointer is used.
  auto trigger = std::dynamic_pointer_cast<appmodel::MaintenanceTrigger>(task.Trigger());
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->FreshnessTime(), 15u);
  EXPECT_FALSE(trigger->OneShot());
  ASSERT_EQ(task.Conditions().size(), 1u);
  EXPECT_EQ(task.Conditions()[0].ConditionType(), appmodel::SystemConditionType::UserPresent);

  // A blank text is refused before anything is removed.
  EXPECT_THROW(BackgroundTaskInitializer::RegisterAppRenewedNotificationTask("image", "Updated", "  "),
               ArgumentException);
  EXPECT_EQ(Values().Lookup("AppRenewedTextBodyWrap").Get<std::string>(), "What is new");
}

// The window opens at 8:00 inclusive: 7:59 shows nothing and 8:00 does. At the other end 22:59
// still shows a toast and 23:10 does not. The installed revision must also exceed the stored one,
// so 3 to 4 qualifies, 4 to 4 does not, and a missing entry counts as nothing to announce.
TEST_F(AppRenewedNotificationTests, ShowsOneToastForANewerRevisionInTheDaytime) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> stored;
    std::uint16_t installed;
    int hour, minute;
    bool toast;
  };
  const Case cases[] = {
      {"newer in the evening", 3, 4, 21, 30, true},
      {"newer at eight", 3, 4, 8, 0, true},
      {"newer just before eleven at night", 3, 4, 22, 59, true},
      {"too late", 3, 4, 23, 10, false},
      {"too early", 3, 4, 7, 59, false},
      {"same revision", 4, 4, 12, 0, false},
      {"installed revision 0", 0, 0, 12, 0, false},
      {"nothing stored", std::nullopt, 4, 12, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    presenter->shown.clear();
    // Starting from empty settings keeps the cases independent; otherwise the "nothing stored"
    // case would find the Revision entry of the case before it.
    Values().Clear();
    Values().Insert("AppRenewedImage", "image");
    Values().Insert("AppRenewedtextHeading", "Heading");
    Values().Insert("AppRenewedTextBodyWrap", "Body");
    if (c.stored) Values().Insert("Revision", *c.stored);
    ui.clock->SetUtcNow(At(c.hour, c.minute));
    PackageRevisionScope revision(c.installed);
    Instance instance;
    AppRenewedNotification task;
    task.Run(instance);
    // The deferral must be completed exactly once whether or not a toast is shown.
    EXPECT_EQ(instance.completed, 1);
    ASSERT_EQ(presenter->shown.size(), c.toast ? 1u : 0u);
    if (c.toast) {
      const auto& toast = *presenter->shown[0];
      EXPECT_EQ(toast.TemplateType(), system::ToastTemplateType::ToastImageAndText02);
      EXPECT_EQ(toast.Text(0), "Heading");
      EXPECT_EQ(toast.Text(1), "Body");
      EXPECT_EQ(toast.ImageSource(), "image");
      EXPECT_TRUE(toast.IsLongDuration());
      EXPECT_TRUE(toast.IsAudioLooping());
      // The last sound of the list is never drawn.
      EXPECT_EQ(toast.AudioChoice(), 13);
      // Showing the toast stores the installed revision, and this is what keeps the second Run
      // below silent.
      EXPECT_EQ(Values().Lookup("Revision").Get<std::uint16_t>(), c.installed);
      // The next run finds nothing newer.
      task.Run(instance);
      EXPECT_EQ(presenter->shown.size(), 1u);
    } else if (c.stored) {
      // Without a toast the stored revision stays as it was, so a run at 23:10 leaves 3 in place
      // and a later daytime run can still announce revision 4.
      EXPECT_EQ(Values().Lookup("Revision").Get<std::uint16_t>(), *c.stored);
    }
  }
}

// Noon and a newer revision would allow a toast, so the absent AppRenewedTextBodyWrap is the only
// reason for silence. The stored revision stays at 3, and the deferral is completed all the same.
TEST_F(AppRenewedNotificationTests, AMissingTextMeansNothingToAnnounce) {
  Values().Clear();
  Values().Insert("AppRenewedImage", "image");
  Values().Insert("AppRenewedtextHeading", "Heading");
  Values().Insert("Revision", std::uint16_t{3});
  ui.clock->SetUtcNow(At(12, 0));
  PackageRevisionScope revision(4);
  Instance instance;
  AppRenewedNotification().Run(instance);
  EXPECT_TRUE(presenter->shown.empty());
  EXPECT_EQ(Values().Lookup("Revision").Get<std::uint16_t>(), 3);
  EXPECT_EQ(instance.completed, 1);
}
