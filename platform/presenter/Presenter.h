// Starting the user interface: one call that creates the UI thread's dispatcher and the window, picks
// a back end (the terminal when standard input and output are one, or when asked for), lets the
// application build its content, and runs the loop until the person quits. Every exit runs the
// suspending path first. The application never learns which back end draws it.
#pragma once

#include <functional>
#include <string>

#include "platform/async/Task.h"

namespace tarvolin::platform::presenter {

enum class BackEnd { Automatic, Terminal };

struct PresenterOptions {
  BackEnd Choice = BackEnd::Automatic;
  /// Runs on the UI thread once the dispatcher and Window::Current() exist: build and show the content.
  std::function<void()> Started;
  /// The suspending path (before every exit and on Ctrl+Z): save what must outlive the process. Runs
  /// on the UI thread; the presenter keeps pumping until the task ends, at most a few seconds.
  std::function<async::Task<>()> Suspending;
  /// Runs on the UI thread after the application came back from a suspension.
  std::function<void()> Resuming;
  /// Asked on the UI thread when the person closes the application (the window's close button,
  /// Ctrl+Q): completes with whether to end. Not asked when the session ends the process (a signal).
  /// Null: always end.
  std::function<async::Task<bool>()> Closing;
  /// Runs on the UI thread before the suspending path of an exit (not of Ctrl+Z): finish or stop what
  /// must not be cut off. The same few seconds bound both.
  std::function<async::Task<>()> Ending;
  /// Gets, on the UI thread, what the process wrote to standard error while the terminal's screen was
  /// taken (whole lines, several at once when they came together), which would otherwise have landed
  /// across the page. Null: such lines are written out once the screen is given back.
  std::function<void(const std::string& lines)> Diagnostic;
};

/// The exit's work: `Ending`, then `Suspending`, whichever are set (a failure of the first does not
/// keep the second from running). The options must outlive the task.
inline async::Task<> EndAndSuspend(const PresenterOptions& options) {
  if (options.Ending) {
    try {
      auto ending = options.Ending();
      co_await ending;
    } catch (...) {
      // What could not be finished is not the saving's concern.
    }
  }
  if (options.Suspending) {
    auto saving = options.Suspending();
    co_await saving;
  }
}

/// Runs the user interface on the calling thread; returns the process exit code (non-zero, with a
/// message on standard error, when no back end can run here).
int RunPresenter(PresenterOptions options);

/// Makes the object model's own dialogs show message dialogs, pickers, shares and toasts, where no
/// other presenter was set (every back end calls it before it runs).
void InstallDialogs();

/// Whether standard input and output are a terminal.
bool HasTerminal();

}  // namespace tarvolin::platform::presenter
