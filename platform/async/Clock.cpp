/*
 * Provides a system clock with its own background thread, a manual clock moved by its caller, and
 * the process-wide default. Both clocks order timers by due time and id, remove a timer before
 * calling it and call it with their mutex released, so callbacks can schedule and cancel. A
 * registry tracks the live system clocks so that their threads can be stopped together when the
 * process ends.
 */
#include "platform/async/Clock.h"

#include <condition_variable>
#include <set>
#include <thread>

#include "platform/async/Tasks.h"

namespace tarvolin::platform::async {

namespace {
thread_local bool onTimerThread = false;
std::mutex defaultMutex;
std::shared_ptr<Clock>& DefaultSlot() {
  static auto* slot = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *slot;
}
}  // namespace

std::shared_ptr<Clock> Clock::Default() {
  std::lock_guard lock(defaultMutex);
  return DefaultSlot();
}

bool Clock::IsTimerThread() { return onTimerThread; }

void Clock::SetDefault(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(defaultMutex);
  DefaultSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// ---- SystemClock ----

struct SystemClock::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  // The id in the key keeps timers with the same due time apart and fires them in scheduling
  // order.
  std::map<std::pair<TimePoint, TimerId>, std::function<void()>> timers;
  // Gives CancelTimer() the due time it needs to build a key of `timers`; the two maps must change
  // together.
  std::map<TimerId, TimePoint> dueById;
  TimerId lastId = 0;
  bool stopping = false;
  std::thread thread;

  void Start() {
    thread = std::thread([this] { Loop(); });
  }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex so the flag can't change between the loop's test and its wait, which
      // would lose the wake-up.
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void Loop() {
    onTimerThread = true;
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (timers.empty()) {
        wake.wait(lock);
        continue;
      }
      auto first = timers.begin();
      auto now = std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
      if (first->first.first > now) {
        // A copy: the wait reads the due time again after waking, when the timer may have been removed.
        auto due = first->first.first;
        // Schedule() ends this wait early: if the first timer is due at 500 ms and one is added
        // for 200 ms, the next pass finds the new one first and waits for that.
        wake.wait_until(lock, due);
        continue;
      }
      auto callback = std::move(first->second);
      // Gone from both maps before it runs, so CancelTimer() now returns false and doesn't wait
      // for the callback.
      dueById.erase(first->first.second);
      timers.erase(first);
      lock.unlock();
      try {
        callback();
      } catch (...) {
        ReportUnhandledError(std::current_exception());
      }
      // Released before relocking: its captures may schedule or cancel timers as they go.
      callback = nullptr;
      lock.lock();
    }
  }
};

// The system clocks alive, so that the end of the process can stop their timer threads.
class TimerThreads {
 public:
  static void Add(SystemClock::Impl* clock) {
    auto& all = Get();
    std::lock_guard lock(all.mutex_);
    all.clocks_.insert(clock);
    // Checked under the mutex StopAll() holds: either StopAll() finds this clock in the set and
    // stops it, or stopped_ is seen here and no thread starts.
    if (!all.stopped_) clock->Start();
  }

  static void Remove(SystemClock::Impl* clock) {
    auto& all = Get();
    std::lock_guard lock(all.mutex_);
    all.clocks_.erase(clock);
  }

  static void StopAll() {
    auto& all = Get();
    // Held throughout, so that no clock is destroyed while its thread is being stopped.
    std::lock_guard lock(all.mutex_);
    all.stopped_ = true;
    for (auto* clock : all.clocks_) clock->Stop();
  }

 private:
  static TimerThreads& Get() {
    // Never destroyed: clocks held by other statics go away after it would have.
    static auto* all = new TimerThreads;
    return *all;
  }

  std::mutex mutex_;
  std::set<SystemClock::Impl*> clocks_;
  bool stopped_ = false;
};

SystemClock::SystemClock() : impl_(std::make_unique<Impl>()) { TimerThreads::Add(impl_.get()); }

SystemClock::~SystemClock() {
  // Removing first waits out a StopAll() in progress and keeps a later one from reaching an Impl
  // about to be destroyed.
  TimerThreads::Remove(impl_.get());
  impl_->Stop();
}

void SystemClock::StopTimerThreads() { TimerThreads::StopAll(); }

Clock::TimePoint SystemClock::Now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

Clock::UtcTime SystemClock::UtcNow() const { return std::chrono::system_clock::now(); }

Clock::TimerId SystemClock::Schedule(TimePoint due, std::function<void()> callback) {
  std::lock_guard lock(impl_->mutex);
  TimerId id = ++impl_->lastId;
  impl_->timers.emplace(std::make_pair(due, id), std::move(callback));
  impl_->dueById.emplace(id, due);
  impl_->wake.notify_all();
  return id;
}

bool SystemClock::CancelTimer(TimerId id) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->dueById.find(id);
  if (it == impl_->dueById.end()) return false;
  impl_->timers.erase(std::make_pair(it->second, id));
  impl_->dueById.erase(it);
  return true;
}

// ---- ManualClock ----

ManualClock::ManualClock(UtcTime utcStart) : utcAtZero_(utcStart) {}

Clock::TimePoint ManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

Clock::UtcTime ManualClock::UtcNow() const {
  std::lock_guard lock(mutex_);
  return utcAtZero_ + std::chrono::duration_cast<UtcTime::duration>(now_.time_since_epoch());
}

Clock::TimerId ManualClock::Schedule(TimePoint due, std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  TimerId id = ++lastId_;
  timers_.emplace(std::make_pair(due, id), std::move(callback));
  return id;
}

bool ManualClock::CancelTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void ManualClock::Advance(Duration span) {
  std::unique_lock lock(mutex_);
  const TimePoint target = now_ + span;
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto first = timers_.begin();
    // A callback sees its own due time as Now(), and an overdue timer doesn't turn time back. From
    // 0, Advance(10) with a timer that reschedules itself 3 later fires at 3, 6 and 9, then leaves
    // time at 10 with 12 pending.
    if (first->first.first > now_) now_ = first->first.first;
    auto callback = std::move(first->second);
    timers_.erase(first);
    lock.unlock();
    callback();
    lock.lock();
  }
  if (target > now_) now_ = target;
}

void ManualClock::SetUtcNow(UtcTime utc) {
  std::lock_guard lock(mutex_);
  // Stores the calendar time that monotonic zero would have: set to 1000 s when now_ is 10 s, it
  // holds 990 s, and UtcNow() gives 1005 s at 15 s.
  utcAtZero_ = utc - std::chrono::duration_cast<UtcTime::duration>(now_.time_since_epoch());
}

std::size_t ManualClock::PendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

}  // namespace tarvolin::platform::async
