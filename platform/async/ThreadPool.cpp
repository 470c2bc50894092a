#include "platform/async/ThreadPool.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/async/Tasks.h"

namespace tarvolin::platform::async {

namespace {
thread_local bool onPoolThread = false;
}

ThreadPool::ThreadPool(std::size_t minThreads, std::size_t maxThreads)
    : maxThreads_(std::max<std::size_t>(maxThreads, std::max<std::size_t>(minThreads, 1))) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < std::max<std::size_t>(minThreads, 1); ++i) StartWorker();
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_)
    if (worker.thread.joinable()) worker.thread.join();
}

void ThreadPool::StartWorker() {
  // The new worker waits for mutex_, which the caller holds, before it reads its record.
  auto& worker = workers_.emplace_back();
  worker.thread = std::thread([this, &worker] { WorkerLoop(worker); });
}

void ThreadPool::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      // Kept and never run: destroying it could run destructors that reach the statics exit destroys.
      queue_.push_back(std::move(work));
      return;
    }
    queue_.push_back(std::move(work));
    if (idle_ < queue_.size() && workers_.size() < maxThreads_) StartWorker();
  }
  wake_.notify_one();
}

void ThreadPool::WorkerLoop(Worker& self) {
  onPoolThread = true;
  std::unique_lock lock(mutex_);
  bool ranItem = false;
  for (;;) {
    if (ranItem) {
      // The item and its captures are gone by now.
      --running_;
      if (running_ == 0 && queue_.empty()) drained_.notify_all();
    }
    ++idle_;
    self.idle = true;
    // Once shut down, a worker that Shutdown did not tell to leave waits here until the pool is destroyed.
    wake_.wait(lock, [&] { return stopping_ || self.leave || (!closed_ && !queue_.empty()); });
    self.idle = false;
    --idle_;
    if (self.leave || closed_ || queue_.empty()) return;  // shut down, or stopping with nothing left
    auto work = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    ranItem = true;
    lock.unlock();
    try {
      work();
    } catch (...) {
      ReportUnhandledError(std::current_exception());
    }
    // Released before relocking: the item's captures may post more work as they are destroyed.
    work = nullptr;
    lock.lock();
  }
}

bool ThreadPool::Shutdown(std::chrono::steady_clock::duration limit) {
  const std::size_t own = IsPoolThread() ? 1 : 0;
  std::unique_lock lock(mutex_);
  const bool drained = drained_.wait_for(lock, limit, [&] { return queue_.empty() && running_ <= own; });
  closed_ = true;
  // The idle workers end now and are joined, so their thread-exit clean-up is over before the caller
  // goes on to exit; the busy ones stay after their item (see WorkerLoop).
  std::vector<std::thread> leaving;
  for (auto& worker : workers_) {
    if (!worker.idle || !worker.thread.joinable()) continue;
    worker.leave = true;
    leaving.push_back(std::move(worker.thread));
  }
  lock.unlock();
  wake_.notify_all();
  for (auto& thread : leaving) thread.join();
  return drained;
}

ThreadPool& ThreadPool::Default() {
  // Never destroyed: workers may still be finishing detached work while the process exits.
  static auto* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

bool ThreadPool::IsPoolThread() { return onPoolThread; }

}  // namespace tarvolin::platform::async
