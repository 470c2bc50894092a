// The user interface in a desktop window: the desktop back end of the presenter. One process per
// desktop session owns the window; a later start hands its activation (files, or launch arguments)
// to that process and ends. The primary process runs the GLib main loop on the calling thread with
// the UI thread's dispatcher inside it, shows the window, and runs the suspending path before it
// ends: when the window is closed, on Ctrl+Q, SIGTERM, SIGHUP and SIGINT.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/presenter/Presenter.h"

namespace tarvolin::platform::window {

struct WindowPresenterOptions {
  /// What every back end is given: Started builds and shows the content (this process's own
  /// activation belongs there), Suspending saves before the exit.
  presenter::PresenterOptions Presenter;
  /// This process's activation, handed to the running instance instead when there is one: files
  /// (a file activation) or, when HasLaunchArguments, a launch with LaunchArguments.
  std::vector<std::string> Files;
  bool HasLaunchArguments = false;
  std::string LaunchArguments;
  /// Activations that later starts hand over, and clicks on the application's notifications: files
  /// (absolute paths) or a launch with its arguments ("" for a plain launch). UI thread.
  std::function<void(std::vector<std::string> files)> FilesOpened;
  std::function<void(std::string arguments)> Launched;
  /// The window's title.
  std::string Title = "Tarvolin";
  /// The session-wide identity (tests give their own).
  std::string ApplicationId;
};

/// Whether a desktop display is there to open a window on (WAYLAND_DISPLAY or DISPLAY is set).
bool HasDisplay();

/// Runs the window on the calling thread; returns the exit status: 0 after a clean close or a hand-over
/// to the running instance, WindowUnavailable when no window could be opened here (nothing has run
/// then, so the caller may use another back end), another non-zero code after a failure.
int RunWindowPresenter(WindowPresenterOptions options);

constexpr int WindowUnavailable = 75;

}  // namespace tarvolin::platform::window
