// The process's worker threads. Work items run in arrival order; when every worker is busy (one may
// be blocked on I/O or on another task) and work is waiting, the pool adds a worker, up to a cap, so
// blocking work cannot starve the rest. The default pool lives for the whole process; before the
// process exits it is shut down (see ShutdownRuntime), so that no work runs while exit destroys the
// statics it may use, and no worker ends meanwhile: a thread that ends runs the thread-exit clean-up of
// the libraries it used (OpenSSL's, through libcurl), which must not meet their process-exit clean-up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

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
  /// work runs: later posts are kept but never run. The idle workers end, and are joined before the
  /// call returns; a worker still busy (stuck past the limit, or the caller's own) finishes its item
  /// and then waits until the pool is destroyed, never ending while the process exits. True when
  /// every item ended; false when some still runs (one stuck on I/O). Blocks the calling thread; a
  /// call from a pool thread does not wait for its own item.
  bool Shutdown(std::chrono::steady_clock::duration limit);

  static ThreadPool& Default();
  /// True on a thread of any ThreadPool.
  static bool IsPoolThread();

 private:
  struct Worker {
    std::thread thread;
    bool idle = false;   // waiting for work
    bool leave = false;  // told by Shutdown to end
  };

  void StartWorker();  // caller holds mutex_
  void WorkerLoop(Worker& self);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::list<Worker> workers_;  // a list: each worker keeps a reference to its own record
  std::condition_variable drained_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  std::size_t maxThreads_;
  bool stopping_ = false;
  bool closed_ = false;  // shut down: nothing more runs
};

}  // namespace tarvolin::platform::async
