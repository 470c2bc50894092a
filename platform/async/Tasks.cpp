/*
 * Routes unawaited failures to one replaceable process-wide handler, and builds a cancellable wait
 * from a clock timer, a completion source and a token registration.
 */
#include "platform/async/Tasks.h"

#include <cstdio>
#include <mutex>

namespace tarvolin::platform::async {

namespace {
std::mutex handlerMutex;
std::function<void(std::exception_ptr)>& HandlerSlot() {
  // Never destroyed, so a failure reported while the process exits still finds the handler object.
  static auto* slot = new std::function<void(std::exception_ptr)>();
  return *slot;
}
}  // namespace

void SetUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(handlerMutex);
  HandlerSlot() = std::move(handler);
}

void ReportUnhandledError(std::exception_ptr error) {
  std::function<void(std::exception_ptr)> handler;
  {
    std::lock_guard lock(handlerMutex);
    // Copied so that the handler runs without the lock and may itself report a failure or replace
    // the handler.
    handler = HandlerSlot();
  }
  if (handler) {
    handler(error);
    return;
  }
  std::fprintf(stderr, "tarvolin: unhandled error: %s\n", MessageOf(error).c_str());
}

Task<> Delay(Clock::Duration delay, CancellationToken token, std::shared_ptr<Clock> clock) {
  // Checked before the delay, so a canceled token with a zero delay gives Canceled, not success.
  if (token.IsCancellationRequested()) return Task<>::FromCanceled();
  if (delay <= Clock::Duration::zero()) return CompletedTask();
  if (!clock) clock = Clock::Default();

  struct Pending {
    TaskCompletionSource<> source;
    std::mutex mutex;
    CancellationRegistration registration;
  };
  auto pending = std::make_shared<Pending>();
  auto timer = clock->ScheduleAfter(delay, [pending] {
    CancellationRegistration registration;
    {
      std::lock_guard lock(pending->mutex);
      registration = std::move(pending->registration);
    }
    registration.Unregister();
    pending->source.TrySetResult();
  });
  if (token.CanBeCanceled()) {
    auto registration = token.Register([pending, clock, timer] {
      clock->CancelTimer(timer);
      pending->source.TrySetCanceled();
    });
    std::lock_guard lock(pending->mutex);
    // A timer that has already completed the task found no registration to take, so one is stored
    // only while the task is open.
    if (!pending->source.GetTask().IsCompleted()) pending->registration = std::move(registration);
  }
  return pending->source.GetTask();
}

}  // namespace tarvolin::platform::async
