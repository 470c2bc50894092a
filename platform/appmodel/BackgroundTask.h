// Background tasks: work the application registers to be run by the platform when a trigger fires,
// even in a later run. Registrations are kept in the data folder (Settings/BackgroundTasks.json), so
// they outlive the process. A task's entry point names a class registered with
// BackgroundTaskHost::RegisterEntryPoint, one line next to the class.
//
// On Linux nothing runs while the application is closed, so triggers are checked when it starts:
// BackgroundTaskHost::RunDueTasksAsync runs, on the thread pool, every registered task whose trigger is
// due and whose conditions hold. A maintenance trigger is due at the first start after the installed
// package version changed since the task was registered or last run; the user-present condition holds
// at a start (a person started the application).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::platform::appmodel {

enum class SystemConditionType {
  Invalid = 0,
  UserPresent = 1,
  UserNotPresent = 2,
  InternetAvailable = 3,
  InternetNotAvailable = 4,
  SessionConnected = 5,
  SessionDisconnected = 6,
};

class SystemCondition {
 public:
  explicit SystemCondition(SystemConditionType type) : type_(type) {}
  SystemConditionType ConditionType() const { return type_; }

 private:
  SystemConditionType type_;
};

class IBackgroundTrigger {
 public:
  virtual ~IBackgroundTrigger() = default;
};

/// Fires periodically while the system does maintenance; here, at the first start after an update.
class MaintenanceTrigger : public IBackgroundTrigger {
 public:
  /// `freshnessTime` in minutes.
  MaintenanceTrigger(std::uint32_t freshnessTime, bool oneShot)
      : freshness_(freshnessTime), oneShot_(oneShot) {}
  std::uint32_t FreshnessTime() const { return freshness_; }
  bool OneShot() const { return oneShot_; }

 private:
  std::uint32_t freshness_;
  bool oneShot_;
};

class BackgroundTaskRegistration;

class BackgroundTaskDeferral {
 public:
  explicit BackgroundTaskDeferral(std::function<void()> onComplete) : onComplete_(std::move(onComplete)) {}
  /// Any thread; later calls do nothing.
  void Complete();

 private:
  std::function<void()> onComplete_;
  bool completed_ = false;
};

class IBackgroundTaskInstance {
 public:
  virtual ~IBackgroundTaskInstance() = default;
  /// Keeps the run open after Run returns until the deferral is completed.
  virtual std::shared_ptr<BackgroundTaskDeferral> GetDeferral() = 0;
  virtual std::shared_ptr<BackgroundTaskRegistration> Task() const = 0;
};

class IBackgroundTask {
 public:
  virtual ~IBackgroundTask() = default;
  /// Runs on a thread-pool thread.
  virtual void Run(IBackgroundTaskInstance& taskInstance) = 0;
};

class BackgroundTaskRegistration {
 public:
  BackgroundTaskRegistration(std::string taskId, std::string name, std::string entryPoint,
                             std::shared_ptr<IBackgroundTrigger> trigger,
                             std::vector<SystemCondition> conditions);

  /// Every registration of the application, by task id, as stored in the data folder. Any thread.
  static std::map<std::string, std::shared_ptr<BackgroundTaskRegistration>> AllTasks();

  const std::string& TaskId() const { return taskId_; }
  const std::string& Name() const { return name_; }
  const std::string& TaskEntryPoint() const { return entryPoint_; }
  std::shared_ptr<IBackgroundTrigger> Trigger() const { return trigger_; }
  const std::vector<SystemCondition>& Conditions() const { return conditions_; }
  /// Removes the registration; a task already running finishes.
  void Unregister(bool cancelTask);

 private:
  std::string taskId_;
  std::string name_;
  std::string entryPoint_;
  std::shared_ptr<IBackgroundTrigger> trigger_;
  std::vector<SystemCondition> conditions_;
};

class BackgroundTaskBuilder {
 public:
  BackgroundTaskBuilder() = default;
  std::string Name;
  std::string TaskEntryPoint;
  void SetTrigger(std::shared_ptr<IBackgroundTrigger> trigger) { trigger_ = std::move(trigger); }
  void AddCondition(SystemCondition condition) { conditions_.push_back(condition); }
  /// Stores the registration; InvalidOperationException without a trigger or an entry point.
  std::shared_ptr<BackgroundTaskRegistration> Register();

 private:
  std::shared_ptr<IBackgroundTrigger> trigger_;
  std::vector<SystemCondition> conditions_;
};

class BackgroundTaskHost {
 public:
  using TaskFactory = std::function<std::shared_ptr<IBackgroundTask>()>;
  /// Makes `entryPoint` ("Namespace.Class") runnable. Called from static initialisers.
  static bool RegisterEntryPoint(const std::string& entryPoint, TaskFactory factory);
  /// Runs every due task (see above) on the thread pool; completes with the number of tasks run once
  /// each has returned and completed its deferral. A task's failure is reported to the unhandled-error
  /// handler and counts as run.
  static async::Task<int> RunDueTasksAsync();
};

}  // namespace tarvolin::platform::appmodel
