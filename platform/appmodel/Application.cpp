/*
 * Ties process-wide events to the current Application object. Constructing one makes it current
 * and routes unhandled errors to its UnhandledException event. Activations are dispatched by kind
 * to virtual methods, and a suspension ends only when the raiser and the deferrals have let go.
 * Exit needs no instance: it calls a separately installed handler under its own mutex.
 */
#include "platform/appmodel/Application.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/async/Dispatcher.h"
#include "platform/async/Tasks.h"

namespace tarvolin::platform::appmodel {

namespace {
std::atomic<Application*> current{nullptr};
std::mutex exitMutex;
std::function<void()> exitHandler;
// Per thread, so a report under way on one thread does not divert an error raised on another.
thread_local bool reportingError = false;

std::string MessageOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void WriteToStandardError(const char* what, const std::exception_ptr& error) {
  std::fprintf(stderr, "tarvolin: %s: %s\n", what, MessageOf(error).c_str());
}
}  // namespace

UnhandledExceptionEventArgs::UnhandledExceptionEventArgs(std::exception_ptr exception)
    : exception_(std::move(exception)), message_(MessageOf(exception_)) {}

Application::Application() {
  current = this;
  // Looks the object up at call time instead of capturing this, so an error that finds no
  // application goes to standard error.
  auto handler = [](std::exception_ptr error) {
    if (auto* app = Application::Current())
      app->RaiseUnhandledException(error);
    else
      WriteToStandardError("unhandled error", error);
  };
  async::SetUnhandledErrorHandler(handler);
}

Application::~Application() {
  Application* self = this;
  // Clears the registration only if this object is still current: with A built before B,
  // destroying A leaves B and its error handler in place.
  if (current.compare_exchange_strong(self, nullptr)) {
    async::SetUnhandledErrorHandler(nullptr);
  }
}

Application* Application::Current() { return current.load(); }

void Application::Exit() {
  // The handler runs under the lock (it only posts), so once a presenter has removed its handler no
  // call of it is still under way on another thread.
  std::lock_guard lock(exitMutex);
  if (exitHandler) exitHandler();
}

void Application::SetExitHandler(std::function<void()> handler) {
  std::lock_guard lock(exitMutex);
  exitHandler = std::move(handler);
}

void Application::Activate(std::shared_ptr<IActivatedEventArgs> args) {
  if (!args) return;
  switch (args->Kind()) {
    case ActivationKind::Launch:
      // When the cast fails, args is untouched and goes to OnActivated, so an ActivatedEventArgs
      // built with kind Launch is still delivered.
      if (auto launch = std::dynamic_pointer_cast<LaunchActivatedEventArgs>(args)) {
        OnLaunched(std::move(launch));
        return;
      }
      break;
    case ActivationKind::File:
      if (auto files = std::dynamic_pointer_cast<FileActivatedEventArgs>(args)) {
        OnFileActivated(std::move(files));
        return;
      }
      break;
    default:
      break;
  }
  OnActivated(std::move(args));
}

async::Task<> Application::SuspendAsync() {
  auto state = std::make_shared<detail::SuspensionState>();
  // The raiser holds the suspension open until every handler has returned, so a handler that
  // completes its deferral at once cannot end the suspension before a later handler took its own.
  state->Enter();
  auto completion = state->Completion();
  try {
    SuspendingEventArgs args(state);
    Suspending.Invoke(std::any(this), args);
  } catch (...) {
    // Balances Enter when a handler throws. This is no coroutine, so the exception leaves at the
    // call and not through the returned task.
    state->Leave();
    throw;
  }
  state->Leave();
  return completion;
}

void Application::Resume() { Resuming.Invoke(std::any(this), EventArgs::Empty()); }

bool Application::RaiseUnhandledException(std::exception_ptr error) {
  if (reportingError) {
    WriteToStandardError("error while reporting an error", error);
    return false;
  }
  reportingError = true;
  bool handled = false;
  try {
    UnhandledExceptionEventArgs args(error);
    UnhandledException.Invoke(std::any(this), args);
    // Reached only when Invoke returns normally; if it throws, handled stays false and the
    // original error is written as well.
    handled = args.Handled;
  } catch (...) {
    WriteToStandardError("error while reporting an error", std::current_exception());
  }
  reportingError = false;
  if (!handled) WriteToStandardError("unhandled error", error);
  return handled;
}

}  // namespace tarvolin::platform::appmodel
