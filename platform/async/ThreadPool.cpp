#include "platform/async/ThreadPool.h"

#include <algorithm>
#include <exception>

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
  for (auto& t : threads_) t.join();
}

void ThreadPool::StartWorker() {
  threads_.emplace_back([this] { WorkerLoop(); });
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
    if (idle_ < queue_.size() && threads_.size() < maxThreads_) StartWorker();
  }
  wake_.notify_one();
}

void ThreadPool::WorkerLoop() {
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
    wake_.wait(lock, [this] { return stopping_ || closed_ || !queue_.empty(); });
    --idle_;
    if (closed_ || queue_.empty()) return;  // shut down, or stopping with nothing left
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
  lock.unlock();
  wake_.notify_all();
  return drained;
}

ThreadPool& ThreadPool::Default() {
  // Never destroyed: workers may still be finishing detached work while the process exits.
  static auto* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

bool ThreadPool::IsPoolThread() { return onPoolThread; }

}  // namespace tarvolin::platform::async
