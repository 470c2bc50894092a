#include "platform/async/Dispatcher.h"

#include "platform/async/Tasks.h"

namespace tarvolin::platform::async {

namespace {
thread_local std::weak_ptr<Dispatcher> currentDispatcher;
std::mutex failureHandlerMutex;
std::function<void(std::exception_ptr)> failureHandler;
}  // namespace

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

void Dispatcher::SetWorkFailureHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(failureHandlerMutex);
  failureHandler = std::move(handler);
}

void Dispatcher::Post(std::function<void()> work) {
  std::shared_ptr<const std::function<void()>> wakeHandler;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) return;
    queue_.push_back(std::move(work));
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
    std::function<void(std::exception_ptr)> handler;
    {
      std::lock_guard lock(failureHandlerMutex);
      handler = failureHandler;
    }
    if (!handler) throw;
    handler(std::current_exception());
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
  while (!done()) {
    if (RunOne()) {
      deadline = std::chrono::steady_clock::now() + watchdog;
      continue;
    }
    std::unique_lock lock(mutex_);
    auto seen = wakeups_;
    if (!wake_.wait_until(lock, deadline, [&] { return !queue_.empty() || wakeups_ != seen || shutdown_; })) {
      lock.unlock();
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
    if (shutdown_) return;
  }
}

bool Dispatcher::WaitForWork(std::optional<std::chrono::nanoseconds> timeout) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return !queue_.empty() || shutdown_; };
  if (timeout) wake_.wait_for(lock, *timeout, ready);
  else wake_.wait(lock, ready);
  return !queue_.empty();
}

bool Dispatcher::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return shutdown_;
}

void Dispatcher::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    queue_.clear();
  }
  wake_.notify_all();
}

}  // namespace tarvolin::platform::async
