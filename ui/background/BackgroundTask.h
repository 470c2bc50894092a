// One background task to register: a builder with the task's name and its entry point
// ("AppRenewalBackgroundTask.{name}"), the trigger and the conditions to register it with.
#pragma once

#include <memory>
#include <string>

#include "platform/appmodel/BackgroundTask.h"

namespace tarvolin::ui::background {

class BackgroundTask {
 public:
  static constexpr const char* EntryPointPattern = "AppRenewalBackgroundTask.";

  explicit BackgroundTask(const std::string& name);
  void AddCondition(platform::appmodel::SystemCondition condition);
  void SetTrigger(std::shared_ptr<platform::appmodel::IBackgroundTrigger> trigger);
  std::shared_ptr<platform::appmodel::BackgroundTaskRegistration> RegisterBackgroundTask();

 private:
  platform::appmodel::BackgroundTaskBuilder builder_;
};

}  // namespace tarvolin::ui::background
