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
    queue_.push_back(std::move(work));
    if (idle_ < queue_.size() && threads_.size() < maxThreads_) StartWorker();
  }
  wake_.notify_one();
}

void ThreadPool::WorkerLoop() {
  onPoolThread = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping
    auto work = std::move(queue_.front());
    queue_.pop_front();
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

ThreadPool& ThreadPool::Default() {
  // Never destroyed: workers may still be finishing detached work while the process exits.
  static auto* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

bool ThreadPool::IsPoolThread() { return onPoolThread; }

}  // namespace tarvolin::platform::async
