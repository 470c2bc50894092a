/*
 * Gathers a task's name, entry point, conditions and trigger in one platform builder; the
 * registration is made only in RegisterBackgroundTask, so conditions and trigger have to be given
 * before that call.
 */
#include "ui/background/BackgroundTask.h"

namespace tarvolin::ui::background {

BackgroundTask::BackgroundTask(const std::string& name) {
  builder_.Name = name;
  builder_.TaskEntryPoint = EntryPointPattern + name;
}

void BackgroundTask::AddCondition(platform::appmodel::SystemCondition condition) {
  builder_.AddCondition(condition);
}

void BackgroundTask::SetTrigger(std::shared_ptr<platform::appmodel::IBackgroundTrigger> trigger) {
  builder_.SetTrigger(std::move(trigger));
}

std::shared_ptr<platform::appmodel::BackgroundTaskRegistration> BackgroundTask::RegisterBackgroundTask() {
  return builder_.Register();
}

}  // namespace tarvolin::ui::background
