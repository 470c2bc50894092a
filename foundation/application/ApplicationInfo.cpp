/*
 * Takes a snapshot of the running package, its device kind and its run history, all inside the
 * constructor. The package's version is compared with the one stored by the previous run, and the
 * result decides the flags and whether the update date is recorded anew or read back. Dates pass
 * to and from the settings as counts made by ToTicks and read by FromTicks. After construction
 * only the internal name can change, so it alone is guarded by a mutex.
 */
#include "foundation/application/ApplicationInfo.h"

#include <chrono>
#include <limits>

#include "foundation/injection/Factory.h"
#include "foundation/storage/IStorageProvider.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Clock.h"

namespace tarvolin::foundation::application {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// Ticks from the start of year 1 to 1970-01-01, both UTC.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

platform::DateTime UtcNow() {
  return platform::DateTime::FromUtc(platform::async::Clock::Default()->UtcNow());
}

}  // namespace

ApplicationInfo::ApplicationInfo() {
  auto package = platform::appmodel::Package::Current();
  productId_ = package->Id().Name;
  version_ = package->Id().Version.ToString();
  publisherName_ = package->PublisherDisplayName();
  productName_ = package->DisplayName();
  applicationInternalName_ = productName_;
  storeLink_ = StoreLinkPrefix + package->Id().FamilyName;
  // Must follow the package reads: it compares version_ with the stored version and then stores
  // it.
  CheckVersionStatistics();
  deviceType_ = GetDeviceType();
}

std::string ApplicationInfo::ApplicationInternalName() const {
  std::lock_guard lock(nameMutex_);
  return applicationInternalName_;
}

void ApplicationInfo::SetApplicationInternalName(std::string name) {
  std::lock_guard lock(nameMutex_);
  applicationInternalName_ = std::move(name);
}

DeviceType ApplicationInfo::DeviceTypeOf(const std::string& deviceFamily) {
  using platform::appmodel::DeviceFamily;
  if (deviceFamily == DeviceFamily::Mobile) return DeviceType::Mobile;
  if (deviceFamily == DeviceFamily::Desktop) return DeviceType::Desktop;
  if (deviceFamily == DeviceFamily::IoT) return DeviceType::IoT;
  if (deviceFamily == DeviceFamily::Xbox) return DeviceType::Xbox;
  return DeviceType::Desktop;
}

DeviceType ApplicationInfo::GetDeviceType() const {
  return DeviceTypeOf(platform::appmodel::DeviceFamily::Current());
}

// Floors instead of truncating, so times before 1970 also round to the earlier tick: one
// nanosecond before the epoch gives offset -1, not 0.
std::int64_t ApplicationInfo::ToTicks(platform::DateTime::TimePoint utc) {
  return kUnixEpochTicks + std::chrono::floor<Ticks>(utc.time_since_epoch()).count();
}

std::optional<platform::DateTime> ApplicationInfo::FromTicks(std::int64_t ticks) {
  using Duration = platform::DateTime::TimePoint::duration;
  // Refuse what the system clock cannot hold instead of overflowing into a wrong date.
  constexpr auto ticksPerUnit = std::chrono::duration_cast<Duration>(Ticks(1)).count();
  // With a nanosecond clock a tick is 100 units, so offsets up to 92,233,720,368,547,758 ticks
  // fit, about 292 years on either side of 1970.
  constexpr std::int64_t maxOffset = std::numeric_limits<Duration::rep>::max() / ticksPerUnit;
  // Rejected before the subtraction, which could overflow for a very negative count.
  if (ticks < 0) return std::nullopt;
  std::int64_t offset = ticks - kUnixEpochTicks;
  if (offset > maxOffset || offset < -maxOffset) return std::nullopt;
  return platform::DateTime::FromUtc(
      platform::DateTime::TimePoint(std::chrono::duration_cast<Duration>(Ticks(offset))));
}

platform::DateTime ApplicationInfo::ReadOrInitializeDefaultDate(const std::string& storageKey) {
  auto storage = Factory::CommonFactory().GetInstance<storage::IStorageProvider>();
  auto stored = storage->ReadFromSettings<std::optional<std::int64_t>>(storageKey);
  if (stored) {
    if (auto date = FromTicks(*stored)) return *date;
  }
  auto now = UtcNow();
  // Also replaces a stored count that FromTicks refused. The stored copy is cut to whole ticks,
  // while this run returns the exact time.
  storage->WriteToSettings<std::optional<std::int64_t>>(storageKey, ToTicks(now.Value));
  return now;
}

void ApplicationInfo::CheckVersionStatistics() {
  installDate_ = ReadOrInitializeDefaultDate(InstallDateStorageKey);
  auto storage = Factory::CommonFactory().GetInstance<storage::IStorageProvider>();
  std::string lastVersion = storage->ReadFromSettings<std::string>(LastApplicationRunVersion);
  if (lastVersion != version_) {
    isApplicationUpdated_ = true;
    lastUpdateDate_ = UtcNow();
    storage->WriteToSettings<std::string>(LastApplicationRunVersion, version_);
    storage->WriteToSettings<std::optional<std::int64_t>>(LastUpdateDateStorageKey,
                                                          ToTicks(lastUpdateDate_.Value));
    if (lastVersion.empty()) isApplicaitionFirstRun_ = true;
  } else {
    // Same version as last time: the stored update date stands, and the current time is recorded
    // only when no date can be read.
    lastUpdateDate_ = ReadOrInitializeDefaultDate(LastUpdateDateStorageKey);
  }
}

}  // namespace tarvolin::foundation::application
