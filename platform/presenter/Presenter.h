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
};

/// Runs the user interface on the calling thread; returns the process exit code (non-zero, with a
/// message on standard error, when no back end can run here).
int RunPresenter(PresenterOptions options);

/// Makes the object model's own dialogs show message dialogs, pickers, shares and toasts, where no
/// other presenter was set (every back end calls it before it runs).
void InstallDialogs();

/// Whether standard input and output are a terminal.
bool HasTerminal();

}  // namespace tarvolin::platform::presenter
