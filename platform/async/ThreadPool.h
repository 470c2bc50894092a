// The process's worker threads. Work items run in arrival order; when every worker is busy (one may
// be blocked on I/O or on another task) and work is waiting, the pool adds a worker, up to a cap, so
// blocking work cannot starve the rest. The default pool lives for the whole process; before the
// process exits it is shut down, so that no work runs while exit destroys the statics it may use.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvolin::platform::async {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t minThreads, std::size_t maxThreads = 64);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// Queues `work`; callable from any thread. A work item's failure is reported as unhandled.
  void Post(std::function<void()> work);

  /// For the end of the process: waits until no work is queued or running (work posted meanwhile,
  /// such as the continuations of running work, still runs) or `limit` has passed; from then on no
  /// work runs: later posts are kept but never run, and each worker stops once its current item
  /// ends. True when every item ended; false when some still runs (one stuck on I/O). Blocks the
  /// calling thread; a call from a pool thread does not wait for its own item.
  bool Shutdown(std::chrono::steady_clock::duration limit);

  static ThreadPool& Default();
  /// True on a thread of any ThreadPool.
  static bool IsPoolThread();

 private:
  void StartWorker();  // caller holds mutex_
  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::condition_variable drained_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  std::size_t maxThreads_;
  bool stopping_ = false;
  bool closed_ = false;  // shut down: nothing more runs
};

}  // namespace tarvolin::platform::async
