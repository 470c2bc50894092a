/*
 * Keeps background task registrations in a JSON file and runs the due ones inside this process.
 * Register stores an entry with the installed version; RunDueTasksAsync picks maintenance entries
 * whose stored version differs, stamps and saves them, then runs them on the pool through the
 * factory registered for their entry point. A run ends when its task returns without a deferral,
 * throws, or completes its deferral. The file is read and rewritten under storeMutex, the
 * factories have their own mutex, and neither is held while tasks run.
 */
#include "platform/appmodel/BackgroundTask.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/appmodel/Package.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"
#include "platform/storage/AppDataPaths.h"

namespace tarvolin::platform::appmodel {

namespace {
using Json = nlohmann::json;

std::mutex storeMutex;

// A function-local static exists from first use, so RegisterEntryPoint works even from static
// initialisers in other source files. Callers hold EntryPointsMutex.
std::map<std::string, BackgroundTaskHost::TaskFactory>& EntryPoints() {
  static std::map<std::string, BackgroundTaskHost::TaskFactory> entryPoints;
  return entryPoints;
}
std::mutex& EntryPointsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path StorePath() { return storage::AppDataPaths::SettingsFolder() / "BackgroundTasks.json"; }

std::string InstalledVersion() { return Package::Current()->Id().Version.ToString(); }

// The stored registrations; a missing or unreadable file is an empty list.
Json ReadStore() {
  std::ifstream in(StorePath());
  if (!in) return Json::array();
  // With exceptions off, malformed text yields a discarded value, which is no array and so becomes
  // the empty list below.
  Json json = Json::parse(in, nullptr, false);
  return json.is_array() ? json : Json::array();
}

// Writes beside the target and renames over it, so a failed write leaves the previous
// registrations intact. Callers hold storeMutex, as they share one temporary name.
void WriteStore(const Json& json) {
  auto path = StorePath();
  std::filesystem::create_directories(path.parent_path());
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << json.dump(2);
    if (!out.flush()) throw IOException("The background task registrations could not be written.");
  }
  std::filesystem::rename(temporary, path);
}

// The item must be an object, since value() throws on other JSON types. Absent keys take defaults;
// a trigger type other than Maintenance leaves the trigger null, and such an entry is never due.
std::shared_ptr<BackgroundTaskRegistration> FromJson(const Json& item) {
  std::shared_ptr<IBackgroundTrigger> trigger;
  const auto& t = item.value("trigger", Json::object());
  if (t.value("type", "") == "Maintenance")
    trigger = std::make_shared<MaintenanceTrigger>(t.value("freshnessTime", 15u), t.value("oneShot", false));
  std::vector<SystemCondition> conditions;
  for (const auto& c : item.value("conditions", Json::array()))
    if (c.is_number_integer()) conditions.emplace_back(static_cast<SystemConditionType>(c.get<int>()));
  return std::make_shared<BackgroundTaskRegistration>(item.value("taskId", ""), item.value("name", ""),
                                                      item.value("entryPoint", ""), trigger, conditions);
}

// UserNotPresent counts as unmet and every other condition as met. A registration skipped for it
// keeps its old version stamp, so the next call examines it again.
bool ConditionsHold(const BackgroundTaskRegistration& registration) {
  for (const auto& condition : registration.Conditions())
    if (condition.ConditionType() == SystemConditionType::UserNotPresent) return false;
  return true;
}

// Records whether the running task asked for a deferral, which decides who completes the run: the
// pool work item or the deferral's callback.
class TaskInstance : public IBackgroundTaskInstance {
 public:
  TaskInstance(std::shared_ptr<BackgroundTaskRegistration> registration,
               std::function<void()> onDeferralComplete)
      : registration_(std::move(registration)), onDeferralComplete_(std::move(onDeferralComplete)) {}
  std::shared_ptr<BackgroundTaskDeferral> GetDeferral() override {
    deferred_ = true;
    return std::make_shared<BackgroundTaskDeferral>(onDeferralComplete_);
  }
  std::shared_ptr<BackgroundTaskRegistration> Task() const override { return registration_; }
  bool Deferred() const { return deferred_; }

 private:
  std::shared_ptr<BackgroundTaskRegistration> registration_;
  std::function<void()> onDeferralComplete_;
  std::atomic<bool> deferred_{false};
};
}  // namespace

void BackgroundTaskDeferral::Complete() {
  if (completed_) return;
  // Set before the callback, so a call to Complete from within it does nothing.
  completed_ = true;
  if (onComplete_) onComplete_();
}

BackgroundTaskRegistration::BackgroundTaskRegistration(std::string taskId, std::string name,
                                                       std::string entryPoint,
                                                       std::shared_ptr<IBackgroundTrigger> trigger,
                                                       std::vector<SystemCondition> conditions)
    : taskId_(std::move(taskId)),
      name_(std::move(name)),
      entryPoint_(std::move(entryPoint)),
      trigger_(std::move(trigger)),
      conditions_(std::move(conditions)) {}

std::map<std::string, std::shared_ptr<BackgroundTaskRegistration>> BackgroundTaskRegistration::AllTasks() {
  std::lock_guard lock(storeMutex);
  std::map<std::string, std::shared_ptr<BackgroundTaskRegistration>> tasks;
  for (const auto& item : ReadStore())
    if (item.is_object()) {
      auto registration = FromJson(item);
      // Entries without an id are left out; of two with the same id the later wins.
      if (!registration->TaskId().empty()) tasks[registration->TaskId()] = registration;
    }
  return tasks;
}

void BackgroundTaskRegistration::Unregister(bool) {
  std::lock_guard lock(storeMutex);
  Json kept = Json::array();
  for (const auto& item : ReadStore())
    if (!item.is_object() || item.value("taskId", "") != taskId_) kept.push_back(item);
  WriteStore(kept);
}

std::shared_ptr<BackgroundTaskRegistration> BackgroundTaskBuilder::Register() {
  if (!trigger_) throw InvalidOperationException("A background task needs a trigger.");
  if (TaskEntryPoint.empty()) throw InvalidOperationException("A background task needs an entry point.");
  Json trigger = Json::object();
  if (auto maintenance = std::dynamic_pointer_cast<MaintenanceTrigger>(trigger_)) {
    trigger = {{"type", "Maintenance"},
               {"freshnessTime", maintenance->FreshnessTime()},
               {"oneShot", maintenance->OneShot()}};
  }
  Json conditions = Json::array();
  for (const auto& c : conditions_) conditions.push_back(static_cast<int>(c.ConditionType()));
  auto id = Guid::NewGuid().ToString();
  // Storing the current version keeps a new entry from being due at once: registered under 1.4, it
  // waits until the installed version reads, say, 1.5.
  Json item = {{"taskId", id},
               {"name", Name},
               {"entryPoint", TaskEntryPoint},
               {"trigger", trigger},
               {"conditions", conditions},
               {"lastRunVersion", InstalledVersion()}};
  {
    std::lock_guard lock(storeMutex);
    auto store = ReadStore();
    store.push_back(item);
    WriteStore(store);
  }
  return std::make_shared<BackgroundTaskRegistration>(id, Name, TaskEntryPoint, trigger_, conditions_);
}

bool BackgroundTaskHost::RegisterEntryPoint(const std::string& entryPoint, TaskFactory factory) {
  std::lock_guard lock(EntryPointsMutex());
  EntryPoints()[entryPoint] = std::move(factory);
  return true;
}

async::Task<int> BackgroundTaskHost::RunDueTasksAsync() {
  auto version = InstalledVersion();
  std::vector<std::shared_ptr<BackgroundTaskRegistration>> due;
  {
    // The lock covers selection and saving only, so a running task can call Register or
    // Unregister.
    std::lock_guard lock(storeMutex);
    auto store = ReadStore();
    bool changed = false;
    for (auto& item : store) {
      if (!item.is_object()) continue;
      auto registration = FromJson(item);
      bool maintenance = std::dynamic_pointer_cast<MaintenanceTrigger>(registration->Trigger()) != nullptr;
      if (!maintenance || item.value("lastRunVersion", "") == version || !ConditionsHold(*registration))
        continue;
      // Stamped before the run, so once saved, a task that fails is not retried until the version
      // changes again.
      item["lastRunVersion"] = version;
      changed = true;
      due.push_back(registration);
    }
    if (changed) {
      try {
        WriteStore(store);
      } catch (...) {
        // The selected tasks still run after a failed save, but their stamps are lost and they are
        // due again on the next call.
        async::ReportUnhandledError(std::current_exception());
      }
    }
  }

  std::vector<async::Task<>> runs;
  for (auto& registration : due) {
    TaskFactory factory;
    {
      std::lock_guard lock(EntryPointsMutex());
      auto it = EntryPoints().find(registration->TaskEntryPoint());
      if (it != EntryPoints().end()) factory = it->second;
    }
    if (!factory) continue;
    // Separate from the pool task, because a deferral can hold the run open after Run returns.
    async::TaskCompletionSource<> done;
    runs.push_back(done.GetTask());
    auto run = async::Run([registration, factory, done] {
      auto instance = std::make_shared<TaskInstance>(registration, [done] { done.TrySetResult(); });
      try {
        auto task = factory();
        if (task) task->Run(*instance);
      } catch (...) {
        async::ReportUnhandledError(std::current_exception());
        // Completes the run even if a deferral was taken, or WhenAll could wait for ever; a later
        // Complete then changes nothing.
        done.TrySetResult();
        return;
      }
      if (!instance->Deferred()) done.TrySetResult();
    });
    async::FireAndForget(run);
  }
  // Counted before runs is moved from; runs that failed count too.
  int count = static_cast<int>(runs.size());
  auto all = async::WhenAll(std::move(runs));
  co_await all;
  co_return count;
}

}  // namespace tarvolin::platform::appmodel
