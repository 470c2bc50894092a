/*
 * Runs posted work on one thread from a mutex-guarded queue. Post() adds an item, then wakes a
 * blocked loop and calls the host's handler. RunOne() is the step that Run(), RunPending() and
 * PumpUntil() share: it takes an item out under the lock and runs it outside. Shutdown() empties
 * the queue and makes Post() refuse more, which ends Run().
 */
#include "platform/async/Dispatcher.h"

#include "platform/async/Tasks.h"
#include "platform/async/detail/DispatcherSeam.h"

namespace tarvolin::platform::async {

namespace {
// Weak, so the thread doesn't keep its dispatcher alive and ForCurrentThread() returns null once
// it is gone.
thread_local std::weak_ptr<Dispatcher> currentDispatcher;
std::function<void()> idleHookForTesting;
}  // namespace

void detail::SetDispatcherIdleHookForTesting(std::function<void()> hook) { idleHookForTesting = std::move(hook); }

std::shared_ptr<Dispatcher> Dispatcher::Create(std::shared_ptr<Clock> clock) {
  std::shared_ptr<Dispatcher> dispatcher(new Dispatcher(clock ? std::move(clock) : Clock::Default()));
  currentDispatcher = dispatcher;
  SynchronizationContext::SetCurrent(dispatcher);
  return dispatcher;
}

std::shared_ptr<Dispatcher> Dispatcher::ForCurrentThread() { return currentDispatcher.lock(); }

Dispatcher::Dispatcher(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {}

Dispatcher::~Dispatcher() = default;

void Dispatcher::Post(std::function<void()> work) {
  std::shared_ptr<const std::function<void()>> wakeHandler;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) return;
    queue_.push_back(std::move(work));
    // Sharing the handler lets it run after unlocking even if SetWakeHandler() replaces it
    // meanwhile.
    wakeHandler = wakeHandler_;
  }
  wake_.notify_all();
  if (wakeHandler) (*wakeHandler)();
}

bool Dispatcher::HasPending() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

void Dispatcher::SetWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  wakeHandler_ = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

Task<> Dispatcher::RunAsync(std::function<void()> work) {
  TaskCompletionSource<> source;
  Post([work = std::move(work), source] {
    try {
      work();
      source.TrySetResult();
    } catch (...) {
      // The failure goes into the task, so it doesn't reach Execute() and the unhandled-error
      // handler.
      source.TrySetException(std::current_exception());
    }
  });
  return source.GetTask();
}

bool Dispatcher::HasThreadAccess() const { return std::this_thread::get_id() == owner_; }

void Dispatcher::Execute(std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    ReportUnhandledError(std::current_exception());
  }
}

bool Dispatcher::RunOne() {
  std::function<void()> work;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  Execute(work);
  return true;
}

std::size_t Dispatcher::RunPending() {
  std::size_t count = 0;
  while (RunOne()) ++count;
  return count;
}

void Dispatcher::PumpUntil(const std::function<bool()>& done, detail::TaskStateBase* wakeOn,
                           std::chrono::milliseconds watchdog) {
  if (wakeOn) {
    // The completion callback can outlive this call, for instance after a timeout, so it holds the
    // dispatcher weakly.
    std::weak_ptr<Dispatcher> weak = shared_from_this();
    wakeOn->OnCompleted([weak] {
      if (auto self = weak.lock()) {
        {
          std::lock_guard lock(self->mutex_);
          ++self->wakeups_;
        }
        self->wake_.notify_all();
      }
    });
  }
  auto deadline = std::chrono::steady_clock::now() + watchdog;
  for (;;) {
    // The wake-up count is read before looking at the task: a completion from now on, however soon,
    // changes it and ends the wait below.
    std::uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = wakeups_;
    }
    if (done()) return;
    if (RunOne()) {
      // Each item renews the deadline, so the watchdog measures idle time, not the total: with 60
      // s, short items arriving every 50 s don't trip it.
      deadline = std::chrono::steady_clock::now() + watchdog;
      continue;
    }
    // Runs unlocked between finding the queue empty and waiting. Work posted or a task completed
    // here is still noticed, through the queue test or the changed count in the wait below.
    if (idleHookForTesting) idleHookForTesting();
    std::unique_lock lock(mutex_);
    if (!wake_.wait_until(lock, deadline, [&] { return !queue_.empty() || wakeups_ != seen || shutdown_; })) {
      lock.unlock();
      // The task may have completed just as the deadline passed, so it is looked at once more
      // before giving up.
      if (!done())
        throw TimeoutException("The dispatcher ran out of work before the awaited task completed.");
    }
    if (shutdown_ && queue_.empty()) return;
  }
}

void Dispatcher::Run() {
  for (;;) {
    if (RunOne()) continue;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !queue_.empty() || shutdown_; });
    // No work is left behind: Shutdown() sets the flag and empties the queue in one locked step,
    // and Post() adds nothing afterwards.
    if (shutdown_) return;
  }
}

bool Dispatcher::WaitForWork(std::optional<std::chrono::nanoseconds> timeout) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return !queue_.empty() || shutdown_; };
  if (timeout) wake_.wait_for(lock, *timeout, ready);
  else wake_.wait(lock, ready);
  // False after a timeout and after a shutdown alike; IsShutDown() tells them apart.
  return !queue_.empty();
}

bool Dispatcher::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return shutdown_;
}

void Dispatcher::Shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  // Dropped outside the lock: a dropped resumption destroys its coroutine, whose locals may post here.
  dropped.clear();
}

}  // namespace tarvolin::platform::async
