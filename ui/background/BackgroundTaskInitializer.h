// Registers the task that announces an update: each activation stores the toast's image and texts
// and the installed revision in the local settings, and registers the task "AppRenewedNotification"
// once (a registration stays across runs).
#pragma once

#include <string>

namespace tarvolin::ui::background {

class BackgroundTaskInitializer {
 public:
  static constexpr const char* AppRenewedNotificationTaskName = "AppRenewedNotification";

  /// UI thread. ArgumentException naming "imagePath or textHeading or textBodyWrap" when a text is
  /// empty or blank; the stored values are then left as they were.
  static void RegisterAppRenewedNotificationTask(const std::string& imagePath, const std::string& textHeading,
                                                 const std::string& textBodyWrap);
  /// Removes every background task registration of the application.
  static void UnregisterAllBackgroundTasks();
  static std::string GetAppRenewedNotificationTaskEntryPoint();
};

}  // namespace tarvolin::ui::background
