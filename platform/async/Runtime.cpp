#include "platform/async/Runtime.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/async/ThreadPool.h"

namespace tarvolin::platform::async {

namespace {

class WaiterThreads {
 public:
  static WaiterThreads& Get() {
    // Never destroyed: a waiter blocked for good still holds it.
    static auto* waiters = new WaiterThreads;
    return *waiters;
  }

  void Start(std::function<std::function<void()>()> wait) {
    std::vector<std::thread> ended;
    {
      std::lock_guard lock(mutex_);
      ended.swap(ended_);
      // After the shutdown the program runs unwatched: its outcome would not be handed over anyway.
      if (!closed_) {
        // The thread waits for mutex_ before it looks for its own entry.
        std::thread thread([this, wait = std::move(wait)]() mutable { Run(std::move(wait)); });
        running_.emplace(thread.get_id(), std::move(thread));
      }
    }
    for (auto& thread : ended) thread.join();
  }

  bool Close(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const bool idle = handedOver_.wait_until(lock, deadline, [this] { return handingOver_ == 0; });
    closed_ = true;
    auto ended = std::move(ended_);
    lock.unlock();
    for (auto& thread : ended) thread.join();
    return idle;
  }

 private:
  void Run(std::function<std::function<void()>()> wait) {
    std::function<void()> handOver;
    try {
      handOver = wait();
    } catch (...) {
      ReportUnhandledError(std::current_exception());
    }
    wait = nullptr;
    std::unique_lock lock(mutex_);
    ParkIfClosed(lock);
    ++handingOver_;
    lock.unlock();
    try {
      if (handOver) handOver();
    } catch (...) {
      ReportUnhandledError(std::current_exception());
    }
    handOver = nullptr;
    lock.lock();
    --handingOver_;
    handedOver_.notify_all();
    ParkIfClosed(lock);
    // Joined by the next start or by the shutdown, once this thread has ended.
    auto self = running_.find(std::this_thread::get_id());
    ended_.push_back(std::move(self->second));
    running_.erase(self);
  }

  void ParkIfClosed(std::unique_lock<std::mutex>& lock) {
    if (closed_) parked_.wait(lock, [] { return false; });
  }

  std::mutex mutex_;
  std::condition_variable handedOver_;
  std::condition_variable parked_;  // never notified
  std::map<std::thread::id, std::thread> running_;
  std::vector<std::thread> ended_;
  std::size_t handingOver_ = 0;
  bool closed_ = false;
};

}  // namespace

bool ShutdownRuntime(std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const bool poolEnded = ThreadPool::Default().Shutdown(limit);
  const bool waitersEnded = WaiterThreads::Get().Close(deadline);
  SystemClock::StopTimerThreads();
  return poolEnded && waitersEnded;
}

void StartWaiterThread(std::function<std::function<void()>()> wait) { WaiterThreads::Get().Start(std::move(wait)); }

}  // namespace tarvolin::platform::async
