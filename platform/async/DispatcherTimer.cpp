/*
 * Turns one-shot clock timers into repeating ticks on a dispatcher. The clock's callback only
 * posts an item; that item checks that it is still current, schedules the next round and raises
 * the event.
 */
#include "platform/async/DispatcherTimer.h"

#include <mutex>

namespace tarvolin::platform::async {

struct DispatcherTimer::State : std::enable_shared_from_this<State> {
  std::mutex mutex;
  std::weak_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Clock> clock;
  Event<>* tick = nullptr;
  Clock::Duration interval{};
  bool enabled = false;
  // Grows with each Cancel(), which makes a tick already queued in the dispatcher stale. If a tick
  // carries 1 and Stop() and Start() follow before it runs, it finds 3 and does nothing.
  std::uint64_t generation = 0;
  Clock::TimerId timer = 0;

  // Caller holds mutex.
  void ScheduleNext() {
    std::weak_ptr<State> weak = shared_from_this();
    auto generationNow = generation;
    timer = clock->ScheduleAfter(interval, [weak, generationNow] {
      auto self = weak.lock();
      if (!self) return;
      auto dispatcher = self->dispatcher.lock();
      if (!dispatcher) return;
      dispatcher->Post([weak, generationNow] {
        auto state = weak.lock();
        if (!state) return;
        {
          std::lock_guard lock(state->mutex);
          if (!state->enabled || state->generation != generationNow) return;
          // Counts from when this tick runs: with 100 ms, a tick handled at 130 ms puts the next
          // at 230 ms, so ticks don't pile up behind a busy thread. Scheduling before Invoke()
          // lets a handler's Stop() cancel the next round.
          state->ScheduleNext();
        }
        // Raised with the mutex released, because handlers may call Stop() or SetInterval(), which
        // lock it.
        state->tick->Invoke();
      });
    });
  }

  void Cancel() {  // caller holds mutex
    ++generation;
    if (timer != 0) clock->CancelTimer(timer);
    timer = 0;
  }
};

DispatcherTimer::DispatcherTimer(std::shared_ptr<Dispatcher> dispatcher) : state_(std::make_shared<State>()) {
  if (!dispatcher) dispatcher = Dispatcher::ForCurrentThread();
  if (!dispatcher) throw InvalidOperationException("A DispatcherTimer needs a dispatcher on this thread.");
  state_->dispatcher = dispatcher;
  state_->clock = dispatcher->GetClock();
  state_->tick = &Tick;
}

DispatcherTimer::~DispatcherTimer() {
  std::lock_guard lock(state_->mutex);
  state_->enabled = false;
  state_->Cancel();
}

Clock::Duration DispatcherTimer::Interval() const {
  std::lock_guard lock(state_->mutex);
  return state_->interval;
}

void DispatcherTimer::SetInterval(Clock::Duration interval) {
  if (interval < Clock::Duration::zero()) throw ArgumentOutOfRangeException("value");
  std::lock_guard lock(state_->mutex);
  state_->interval = interval;
  if (state_->enabled) {
    state_->Cancel();
    state_->ScheduleNext();
  }
}

bool DispatcherTimer::IsEnabled() const {
  std::lock_guard lock(state_->mutex);
  return state_->enabled;
}

void DispatcherTimer::Start() {
  std::lock_guard lock(state_->mutex);
  state_->Cancel();
  state_->enabled = true;
  state_->ScheduleNext();
}

void DispatcherTimer::Stop() {
  std::lock_guard lock(state_->mutex);
  state_->enabled = false;
  state_->Cancel();
}

}  // namespace tarvolin::platform::async
