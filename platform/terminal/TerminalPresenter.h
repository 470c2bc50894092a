// Runs the application in a terminal: draws the current window on it and feeds the window the
// person's keys, mouse, pastes and resizes through the input layer. The loop sleeps until input, a
// signal, a timer or posted work wakes it, and draws at most about 30 frames a second, only after
// something ran. Ctrl+Q, SIGTERM, SIGHUP and SIGINT end the run through the suspending path; Ctrl+Z
// (or SIGTSTP sent from outside) runs it, hands the terminal back and stops the process until `fg`,
// then resumes. Keys typed ahead are handled one at a time, each after the work the one before posted.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/presenter/Presenter.h"

namespace tarvolin::platform::terminal {

class TerminalPresenter {
 public:
  explicit TerminalPresenter(presenter::PresenterOptions options);
  ~TerminalPresenter();

  /// Runs on the calling thread (which becomes the UI thread) until the person quits; returns the
  /// process's exit code.
  int Run();

  /// How Ctrl+Z or SIGTSTP stops the process until the person resumes it (by default SIGTSTP, as a shell's job
  /// control expects); called with the terminal handed back, after the suspending path ran. The
  /// resuming path runs when it returns. Tests replace it so that nothing stops.
  void SetStopProcess(std::function<void()> stop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvolin::platform::terminal
