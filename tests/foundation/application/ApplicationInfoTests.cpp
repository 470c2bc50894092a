/*
 * Runs ApplicationInfo against a settings store, clock and package that the tests control, and
 * checks both what it reports and what it leaves in the settings. Making an ApplicationInfo is
 * enough to record a run; the next one made compares the installed version with the recorded one.
 * The tests therefore make one object, move the clock or swap the package, and make another.
 * Clock, package and factory are process-wide, so they must be in place before an ApplicationInfo
 * is made, and the first two are put back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "foundation/application/ApplicationInfo.h"
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/storage/IStorageProvider.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Clock.h"
#include "platform/storage/ApplicationData.h"

using namespace std::chrono_literals;
using namespace tarvolin::foundation;
using namespace tarvolin::foundation::application;
using tarvolin::foundation::storage::IStorageProvider;
using tarvolin::platform::DateTime;
using tarvolin::platform::DateTimeKind;
namespace async = tarvolin::platform::async;
using namespace tarvolin::platform::appmodel;

namespace {

using Ticks = std::optional<std::int64_t>;

// A fresh settings store in the test's own data folder, a manual clock and a package of a chosen
// version. Each ApplicationInfo made here is one run of the application.
class ApplicationInfoTests : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock = async::Clock::Default();
    async::Clock::SetDefault(clock);
    // SetCurrent hands back the package it replaces, and passing null is a way to get hold of it.
    // InstallPackage drops that result, so a test may call it again without losing what TearDown
    // has to restore.
    previousPackage = Package::SetCurrent(nullptr);
    InstallPackage("1.2.3.0");
    // Fresh bindings make a fresh settings store over this test's own data folder.
    Factory::CommonFactory().Initialize(DeriziVazovizFactoryInitializer());
    settings = Factory::CommonFactory().GetInstance<IStorageProvider>();
  }
  void TearDown() override {
    Package::SetCurrent(previousPackage);
    async::Clock::SetDefault(previousClock);
  }

  void InstallPackage(const std::string& version) {
    // The last field joins the name and "p7x" with an underscore; the store link has to contain it
    // unchanged.
    PackageId id{"Test.Brimlet", PackageVersion::Parse(version), "CN=Tester", "p7x", "Test.Brimlet_p7x"};
    Package::SetCurrent(std::make_shared<const Package>(id, "Brimlet Test", "Tester Ltd", "/nonexistent"));
  }

  // The manual clock moves only when a test sets it, so dates can be compared exactly instead of
  // within a tolerance.
  DateTime Now() const { return DateTime::FromUtc(clock->UtcNow()); }
  // An empty optional equals no number, so comparing the result with a tick count also proves that
  // a value was stored.
  Ticks StoredTicks(const char* key) const { return settings->ReadFromSettings<Ticks>(key); }
  std::string StoredVersion() const {
    return settings->ReadFromSettings<std::string>(ApplicationInfo::LastApplicationRunVersion);
  }

  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  std::shared_ptr<async::Clock> previousClock;
  std::shared_ptr<const Package> previousPackage;
  std::shared_ptr<IStorageProvider> settings;
};

}  // namespace

TEST_F(ApplicationInfoTests, TheFirstRunRecordsTheHistoryAndSetsBothFlags) {
  ApplicationInfo info;
  EXPECT_TRUE(info.IsApplicaitionFirstRun());
  EXPECT_TRUE(info.IsApplicationUpdated());
  EXPECT_EQ(info.InstallDate(), Now());
  EXPECT_EQ(info.LastUpdateDate(), Now());
  EXPECT_EQ(info.InstallDate().Kind, DateTimeKind::Utc);
  // The date keys are written out instead of taken from the class, so renaming one there fails
  // this test. Under a new name, the dates stored by earlier runs would no longer be found.
  EXPECT_EQ(StoredTicks("ApplicationInstallDate"), ApplicationInfo::ToTicks(Now().Value));
  EXPECT_EQ(StoredTicks("LastApplicationUpdateDate"), ApplicationInfo::ToTicks(Now().Value));
  EXPECT_EQ(StoredVersion(), "1.2.3.0");
}

TEST_F(ApplicationInfoTests, ALaterRunOfTheSameVersionKeepsTheStoredDates) {
  auto firstRun = Now();
  { ApplicationInfo first; }
  // Three days later Now() differs from firstRun, so a date written again by the second run would
  // show.
  clock->SetUtcNow(clock->UtcNow() + 72h);
  // The next run starts with a new settings store read back from the same data folder.
  tarvolin::platform::storage::ApplicationData::CloseAll();
  // The fixture's settings member is not renewed and still refers to the provider from SetUp, so
  // the checks below go through the second ApplicationInfo.
  Factory::CommonFactory().Initialize(DeriziVazovizFactoryInitializer());

  ApplicationInfo second;
  EXPECT_FALSE(second.IsApplicaitionFirstRun());
  EXPECT_FALSE(second.IsApplicationUpdated());
  EXPECT_EQ(second.InstallDate(), firstRun);
  EXPECT_EQ(second.LastUpdateDate(), firstRun);
}

TEST_F(ApplicationInfoTests, AnotherVersionThanTheLastRunCountsAsAnUpdate) {
  for (const char* version : {"1.3.0.0", "1.1.0.0"}) {  // an upgrade, then a downgrade
    SCOPED_TRACE(version);
    { ApplicationInfo earlier; }
    // Taken before the clock moves: the install date has to keep this value while the update date
    // takes the new time.
    auto installed = StoredTicks("ApplicationInstallDate");
    clock->SetUtcNow(clock->UtcNow() + 24h);
    InstallPackage(version);

    ApplicationInfo info;
    EXPECT_TRUE(info.IsApplicationUpdated());
    EXPECT_FALSE(info.IsApplicaitionFirstRun());
    EXPECT_EQ(ApplicationInfo::ToTicks(info.InstallDate().Value), installed);
    EXPECT_EQ(info.LastUpdateDate(), Now());
    EXPECT_EQ(StoredTicks("LastApplicationUpdateDate"), ApplicationInfo::ToTicks(Now().Value));
    EXPECT_EQ(StoredVersion(), version);
  }
}

TEST_F(ApplicationInfoTests, MissingOrUnreadableDatesAreReplacedByTheCurrentTime) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing and so convert to plain function pointers. The key is an
    // argument because each case spoils both dates.
    void (*spoil)(IStorageProvider&, const char* key);
  };
  const Case cases[] = {
      {"missing", [](IStorageProvider& s, const char* key) { s.DeleteFromSetting(key); }},
      {"text", [](IStorageProvider& s,
                  const char* key) { s.WriteToSettings<std::string>(key, "yesterday"); }},
      {"negative ticks",
       [](IStorageProvider& s, const char* key) { s.WriteToSettings<Ticks>(key, -5); }},
      {"ticks past the calendar",
       [](IStorageProvider& s, const char* key) {
         s.WriteToSettings<Ticks>(key, std::numeric_limits<std::int64_t>::max());
       }},
  };
  { ApplicationInfo first; }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own hour, so a date left by the case before cannot pass for a fresh
    // replacement.
    clock->SetUtcNow(clock->UtcNow() + 1h);
    c.spoil(*settings, "ApplicationInstallDate");
    c.spoil(*settings, "LastApplicationUpdateDate");

    ApplicationInfo info;
    // The stored version is untouched, so losing the dates makes the run neither an update nor a
    // first run.
    EXPECT_FALSE(info.IsApplicationUpdated());
    EXPECT_FALSE(info.IsApplicaitionFirstRun());
    EXPECT_EQ(info.InstallDate(), Now());
    EXPECT_EQ(info.LastUpdateDate(), Now());
    EXPECT_EQ(StoredTicks("ApplicationInstallDate"), ApplicationInfo::ToTicks(Now().Value));
    EXPECT_EQ(StoredTicks("LastApplicationUpdateDate"), ApplicationInfo::ToTicks(Now().Value));
  }
}

TEST_F(ApplicationInfoTests, NamesVersionAndStoreLinkComeFromThePackage) {
  InstallPackage("3.1.0.7");
  ApplicationInfo info;
  EXPECT_EQ(info.Version(), "3.1.0.7");
  EXPECT_EQ(info.ProductId(), "Test.Brimlet");
  EXPECT_EQ(info.ProductName(), "Brimlet Test");
  EXPECT_EQ(info.PublisherName(), "Tester Ltd");
  EXPECT_EQ(info.StoreLink(), "ms-windows-store:PDP?PFN=Test.Brimlet_p7x");
  EXPECT_EQ(info.ApplicationInternalName(), "Brimlet Test");
  // Until a name is set, the internal name is the package's display name. Setting one must leave
  // ProductName alone.
  info.SetApplicationInternalName("Brimlet");
  EXPECT_EQ(info.ApplicationInternalName(), "Brimlet");
  EXPECT_EQ(info.ProductName(), "Brimlet Test");
}

TEST_F(ApplicationInfoTests, DeviceTypeFollowsTheDeviceFamilyAndUnknownFamiliesAreDesktops) {
  struct Case {
    const char* family;
    DeviceType expected;
  };
  // Case matters in the comparison: "windows.mobile" is an unknown family and ends as Desktop,
  // just like the empty name.
  const Case cases[] = {
      {"Windows.Mobile", DeviceType::Mobile},
      {"Windows.Desktop", DeviceType::Desktop},
      {"Windows.IoT", DeviceType::IoT},
      {"Windows.Xbox", DeviceType::Xbox},
      {"", DeviceType::Desktop},
      {"Windows.Team", DeviceType::Desktop},
      {"windows.mobile", DeviceType::Desktop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    // The object is made and asked while the scope is alive, so the result does not depend on
    // which of the two steps reads the family.
    DeviceFamilyScope family(c.family);
    EXPECT_EQ(ApplicationInfo().DeviceType(), c.expected);
  }
  EXPECT_EQ(ApplicationInfo().DeviceType(), DeviceType::Desktop);
}

TEST(ApplicationInfoTicksTests, TicksCountHundredNanosecondsFromTheStartOfYearOne) {
  using namespace std::chrono;
  const auto newYear2026 = sys_days{2026y / January / 1};
  // 719,162 days lie between the start of year 1 and 1970, each of 864,000,000,000 ticks.
  EXPECT_EQ(ApplicationInfo::ToTicks(sys_days{1970y / January / 1}), 621'355'968'000'000'000);
  EXPECT_EQ(ApplicationInfo::ToTicks(newYear2026), 639'028'224'000'000'000);
  // 1,234,567 ns hold 12,345 whole ticks. The remaining 67 ns are cut, so the way back gives
  // 1,234,500 ns.
  EXPECT_EQ(ApplicationInfo::ToTicks(newYear2026 + 1234567ns), 639'028'224'000'012'345);
  auto back = ApplicationInfo::FromTicks(639'028'224'000'012'345);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Value, newYear2026 + 1234500ns);
  EXPECT_EQ(back->Kind, DateTimeKind::Utc);
  EXPECT_FALSE(ApplicationInfo::FromTicks(-1).has_value());
  EXPECT_FALSE(ApplicationInfo::FromTicks(0).has_value());  // year 1 lies before what the clock holds
}
