/*
 * Shows a toast in the background after the application's package revision has gone up. A static
 * initialiser registers the task's factory with the background host, and a run then compares the
 * stored revision with the package's, builds the toast from texts kept in the local settings and
 * stores the new revision. The random choice of sound goes through a replaceable source guarded by
 * a mutex.
 */
#include "ui/background/AppRenewedNotification.h"

#include <ctime>
#include <mutex>
#include <random>

#include "platform/appmodel/Package.h"
#include "platform/async/Clock.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/ToastNotification.h"
#include "platform/system/ToastNotificationManager.h"
#include "ui/background/BackgroundTaskInitializer.h"

namespace tarvolin::ui::background {

namespace {
using namespace platform;

std::mutex randomMutex;
std::function<int(int)>& RandomSource() {
  static std::function<int(int)> source;
  return source;
}

// Returns an index from 0 to count - 1, so a count of 3 gives 0, 1 or 2; the count must be at
// least 1. The lock also covers the call to a replaced source, which therefore must not call
// SetRandomSource.
int DrawIndex(int count) {
  std::lock_guard lock(randomMutex);
  if (RandomSource()) return RandomSource()(count);
  static std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, count - 1)(engine);
}

int LocalHour() {
  auto now = std::chrono::system_clock::to_time_t(async::Clock::Default()->UtcNow());
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

const bool registered = appmodel::BackgroundTaskHost::RegisterEntryPoint(
    BackgroundTaskInitializer::GetAppRenewedNotificationTaskEntryPoint(),
    [] { return std::make_shared<AppRenewedNotification>(); });
}  // namespace

AppRenewedNotification::AppRenewedNotification()
    : loopingContent_{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14} {
  (void)registered;
}

void AppRenewedNotification::SetRandomSource(std::function<int(int)> source) {
  std::lock_guard lock(randomMutex);
  RandomSource() = std::move(source);
}

void AppRenewedNotification::Run(appmodel::IBackgroundTaskInstance& taskInstance) {
  auto deferral = taskInstance.GetDeferral();
  try {
    int hour = LocalHour();
    // Both ends are included, so 22:59 still qualifies and 23:00 does not. Outside these hours the
    // stored revision is left alone, and a later run can still show the toast.
    if (hour >= 8 && hour <= 22) {
      auto& values = storage::ApplicationData::Current()->LocalSettings()->Values();
      auto stored = values.Lookup(Revision).TryGet<std::uint16_t>();
      auto current = appmodel::Package::Current()->Id().Version.Revision;
      // With 3 stored and 5 installed the toast is due; once 5 is stored, the next run finds them
      // equal and stays quiet. Without a stored revision nothing is shown.
      if (stored && *stored < current) {
        auto image = values.Lookup(AppRenewedImage).TryGet<std::string>();
        auto heading = values.Lookup(AppRenewedTextHeading).TryGet<std::string>();
        auto body = values.Lookup(AppRenewedTextBodyWrap).TryGet<std::string>();
        if (image && heading && body) {
          auto toast =
              std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastImageAndText02);
          toast->SetText(0, *heading);
          toast->SetText(1, *body);
          toast->SetImageSource(*image);
          toast->SetIsLongDuration(true);
          int count = static_cast<int>(loopingContent_.size());
          toast->SetAudio(loopingContent_[DrawIndex(count - 1)], true);
          system::ToastNotificationManager::CreateToastNotifier().Show(toast);
          // Written only after Show has returned, so a failure before this point leaves the old
          // revision for another attempt.
          values.Remove(Revision);
          values.Insert(Revision, current);
        }
      }
    }
  } catch (...) {
  }
  // Reached after a swallowed exception too, so that the host is not left waiting for the task.
  deferral->Complete();
}

}  // namespace tarvolin::ui::background
