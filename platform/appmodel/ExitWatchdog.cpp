/*
 * Ends the process after a signal if the UI thread stops answering. OnSignal records the signal,
 * wakes the watching thread through a semaphore and chains to the earlier handler. Watch then
 * keeps posting small questions to the dispatcher until one goes unanswered, the overall deadline
 * passes or the destructor sets the stop flag. The semaphore, the recorded signal and the saved
 * handlers are process globals, hence the limit of one watchdog at a time.
 */
#include "platform/appmodel/ExitWatchdog.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/async/Dispatcher.h"

namespace tarvolin::platform::appmodel {

namespace {
// What the signal handler may touch: a semaphore (sem_post is async-signal-safe), the signal that
// came, and the handlers it chains to.
sem_t signalled;
std::atomic<int> arrived{0};
std::atomic<bool> installed{false};
std::map<int, struct sigaction> previous;  // written only while no watchdog handler is installed

void OnSignal(int signal, siginfo_t* info, void* context) {
  int none = 0;
  // Only the first signal is recorded and wakes the thread; later ones still reach the earlier
  // handler below.
  if (arrived.compare_exchange_strong(none, signal)) sem_post(&signalled);
  auto found = previous.find(signal);
  if (found == previous.end()) return;
  const struct sigaction& before = found->second;
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
    before.sa_handler(signal);
  }
}
}  // namespace

struct ExitWatchdog::State : std::enable_shared_from_this<State> {
  std::shared_ptr<async::Dispatcher> dispatcher;
  std::vector<int> signals;
  std::function<void()> restore;
  Limits limits;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool answered = false;

  void Watch() {
    while (sem_wait(&signalled) != 0) {
    }
    using Steady = std::chrono::steady_clock;
    auto deadline = Steady::now() + limits.Ending;
    // A question may still sit in the dispatcher's queue after the watchdog is gone; the weak
    // pointer makes it do nothing then.
    std::weak_ptr<State> weak = shared_from_this();
    std::unique_lock lock(mutex);
    while (!stopping) {
      answered = false;
      dispatcher->Post([weak] {
        if (auto self = weak.lock()) {
          std::lock_guard guard(self->mutex);
          self->answered = true;
          self->changed.notify_all();
        }
      });
      // The wait releases the mutex, which the posted answer needs. With the default limits a
      // question has 2 s, an answered one is followed by a 500 ms pause, and the whole lasts at
      // most 60 s.
      changed.wait_until(lock, std::min(Steady::now() + limits.Unanswered, deadline), [&] { return answered || stopping; });
      if (stopping) return;
      if (!answered || Steady::now() >= deadline) break;
      // The UI thread is ending in order; ask again shortly.
      changed.wait_until(lock, std::min(Steady::now() + limits.Unanswered / 4, deadline), [&] { return stopping; });
      if (Steady::now() >= deadline) break;
    }
    if (stopping) return;
    if (restore) restore();
    // Follows the shell convention for death by signal: SIGTERM (15) gives 143. _exit skips static
    // destructors and exit handlers, which could wait on whatever the stuck thread holds.
    _exit(128 + arrived.load());
  }
};

ExitWatchdog::ExitWatchdog(std::shared_ptr<async::Dispatcher> dispatcher, std::vector<int> signals,
                           std::function<void()> restore, Limits limits)
    : state_(std::make_shared<State>()) {
  if (installed.exchange(true)) throw std::logic_error("Only one exit watchdog at a time.");
  state_->dispatcher = std::move(dispatcher);
  state_->signals = std::move(signals);
  state_->restore = std::move(restore);
  state_->limits = limits;
  sem_init(&signalled, 0, 0);
  arrived = 0;
  previous.clear();
  // All earlier handlers are saved before the first new one goes in, because OnSignal reads the
  // map without a lock.
  for (int signal : state_->signals) sigaction(signal, nullptr, &previous[signal]);
  for (int signal : state_->signals) {
    // Calls interrupted by the signal behave as they did under the presenter's own handler.
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | (previous[signal].sa_flags & SA_RESTART);
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  state_->thread = std::thread([state = state_] { state->Watch(); });
}

ExitWatchdog::~ExitWatchdog() {
  // Handlers go back first, so that new signals no longer lead to the semaphore destroyed below.
  for (int signal : state_->signals) sigaction(signal, &previous[signal], nullptr);
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
  }
  // Wakes a thread that never saw a signal; as the stop flag is already set, it leaves without
  // asking or ending the process.
  sem_post(&signalled);
  state_->thread.join();
  sem_destroy(&signalled);
  installed = false;
}

}  // namespace tarvolin::platform::appmodel
