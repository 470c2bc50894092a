/*
 * Puts the toast's contents and the package's revision into the local settings, then makes sure
 * the task that reads them is registered. The settings are written before the registrations are
 * looked at, so a task registered in an earlier run still finds the latest texts. Task name and
 * entry point share one constant and one prefix, which keeps them in step.
 */
#include "ui/background/BackgroundTaskInitializer.h"

#include <algorithm>
#include <cctype>

#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "ui/background/AppRenewedNotification.h"
#include "ui/background/BackgroundTask.h"

namespace tarvolin::ui::background {

namespace {
using namespace platform;

// An empty string counts as blank too, because all_of holds for an empty range; the unsigned char
// parameter keeps bytes above 127 from reaching isspace as negative values.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

void BackgroundTaskInitializer::RegisterAppRenewedNotificationTask(const std::string& imagePath,
                                                                   const std::string& textHeading,
                                                                   const std::string& textBodyWrap) {
  // Checked before anything is removed, so a bad call leaves the texts of the last good one.
  if (IsBlank(imagePath) || IsBlank(textHeading) || IsBlank(textBodyWrap))
    throw ArgumentException("Value does not fall within the expected range.",
                            "imagePath or textHeading or textBodyWrap");

  auto& values = storage::ApplicationData::Current()->LocalSettings()->Values();
  values.Remove(AppRenewedNotification::AppRenewedImage);
  values.Remove(AppRenewedNotification::AppRenewedTextHeading);
  values.Remove(AppRenewedNotification::AppRenewedTextBodyWrap);
  values.Remove(AppRenewedNotification::Revision);
  values.Insert(AppRenewedNotification::AppRenewedImage, imagePath);
  values.Insert(AppRenewedNotification::AppRenewedTextHeading, textHeading);
  values.Insert(AppRenewedNotification::AppRenewedTextBodyWrap, textBodyWrap);
  // With the installed revision stored here the task finds nothing newer until an update raises
  // it: stored 5 and installed 5 stays quiet, installed 6 is announced.
  values.Insert(AppRenewedNotification::Revision, appmodel::Package::Current()->Id().Version.Revision);

  // An existing registration, matched without regard to case, ends the call here, after the values
  // were refreshed; going on would register the task a second time.
  for (const auto& [id, registration] : appmodel::BackgroundTaskRegistration::AllTasks())
    if (EqualsIgnoreCase(registration->Name(), AppRenewedNotificationTaskName)) return;

  BackgroundTask task(AppRenewedNotificationTaskName);
  task.AddCondition(appmodel::SystemCondition(appmodel::SystemConditionType::UserPresent));
  task.SetTrigger(std::make_shared<appmodel::MaintenanceTrigger>(15, false));
  task.RegisterBackgroundTask();
}

void BackgroundTaskInitializer::UnregisterAllBackgroundTasks() {
  for (const auto& [id, registration] : appmodel::BackgroundTaskRegistration::AllTasks())
    registration->Unregister(true);
}

std::string BackgroundTaskInitializer::GetAppRenewedNotificationTaskEntryPoint() {
  return std::string(BackgroundTask::EntryPointPattern) + AppRenewedNotificationTaskName;
}

}  // namespace tarvolin::ui::background
