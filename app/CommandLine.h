// How the command line becomes an activation: no arguments is a launch; "--launch ARGS" a launch with
// those launch arguments (what a toast carries, such as "folderToken=..."); file and folder paths are
// a file activation with those items. "--help" and "--version" answer and end; "--terminal" asks for
// the terminal even where a desktop is present. "--" ends the options, so a file may start with "-".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appmodel/ActivatedEventArgs.h"
#include "platform/async/Task.h"

namespace tarvolin::app {

struct CommandLine {
  enum class Mode { Run, Help, Version, Error };

  Mode Action = Mode::Run;
  bool Terminal = false;
  bool HasLaunchArguments = false;
  std::string LaunchArguments;
  std::vector<std::string> Paths;
  /// Why the command line was refused (Mode::Error).
  std::string Error;

  static CommandLine Parse(const std::vector<std::string>& arguments);
  static std::string HelpText();
  static std::string VersionText();
  /// What a start from a terminal says there when the desktop window took over: the window opened on
  /// `display` (handedOver false), or this command's files or launch went to the window that was
  /// already open (handedOver true).
  std::string WindowNotice(bool handedOver, const std::string& display) const;
};

/// The activation of a parsed command line, with the paths that do not exist (or are neither a file
/// nor a folder) left out and named in `unopened`. Paths are taken relative to the working folder.
/// Completes on the thread pool.
struct CommandLineActivation {
  std::shared_ptr<platform::appmodel::IActivatedEventArgs> Args;
  std::vector<std::string> Unopened;
};
platform::async::Task<std::shared_ptr<CommandLineActivation>> BuildActivationAsync(CommandLine commandLine);

}  // namespace tarvolin::app
