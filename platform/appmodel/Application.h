// The application object: one per process, derived by the application. The presenter (or a test)
// constructs it, then hands it each activation (Activate dispatches by kind to OnLaunched,
// OnFileActivated or OnActivated), suspends and resumes it, and every failure nobody awaits or catches
// (work items of the dispatcher and the pool, FireAndForget) reaches its UnhandledException event.
// An error raised while the UnhandledException handlers run is written to standard error and never
// reaches them again.
#pragma once

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/appmodel/ActivatedEventArgs.h"
#include "platform/appmodel/SuspendingEventArgs.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform::appmodel {

class UnhandledExceptionEventArgs : public EventArgs {
 public:
  explicit UnhandledExceptionEventArgs(std::exception_ptr exception);
  const std::exception_ptr& Exception() const { return exception_; }
  /// The failure's message ("" when it has none).
  const std::string& Message() const { return message_; }
  bool Handled = false;

 private:
  std::exception_ptr exception_;
  std::string message_;
};

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// The process's application object, or null before one exists.
  static Application* Current();

  /// Ends the application the way the person's own quit (Ctrl+Q, closing the window) does: the running
  /// presenter takes the suspending path once (history and settings saved), then the process ends.
  /// Callable from any thread; returns at once. With no presenter running nothing happens.
  static void Exit();
  /// Installed by a presenter while it runs: what Exit asks it to do; it must only post and return, as
  /// it runs under Exit's lock. An empty function removes it; after that, no call of it is under way.
  static void SetExitHandler(std::function<void()> handler);

  /// Delivers an activation on the UI thread: a launch to OnLaunched, a file activation to
  /// OnFileActivated, anything else to OnActivated.
  void Activate(std::shared_ptr<IActivatedEventArgs> args);

  /// Raises Suspending on the UI thread; completes when every handler has returned and every deferral
  /// taken has been completed.
  async::Task<> SuspendAsync();
  /// Raises Resuming on the UI thread.
  void Resume();
  /// Raises UnhandledException with `error`; true when a handler marked it handled. An unhandled error
  /// is written to standard error.
  bool RaiseUnhandledException(std::exception_ptr error);

  /// Raised with the application (Application*) as sender.
  Event<const std::any&, const SuspendingEventArgs&> Suspending;
  Event<const std::any&, const EventArgs&> Resuming;
  Event<const std::any&, UnhandledExceptionEventArgs&> UnhandledException;

 protected:
  virtual void OnLaunched(std::shared_ptr<LaunchActivatedEventArgs> args) {}
  virtual void OnFileActivated(std::shared_ptr<FileActivatedEventArgs> args) {}
  virtual void OnActivated(std::shared_ptr<IActivatedEventArgs> args) {}
};

}  // namespace tarvolin::platform::appmodel
