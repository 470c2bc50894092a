// One run of the application on top of the presenter: once the window exists it constructs the one
// App, runs the update task when its time has come, and activates the application with the command
// line; toasts clicked later launch it again with their argument. The presenter's suspending path
// (every exit, Ctrl+Z) suspends the application, so history and settings are saved before the end.
#pragma once

#include <memory>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::app {

class Program {
 public:
  explicit Program(CommandLine commandLine);
  ~Program();

  /// Runs the application through the presenter; the process's exit status.
  int Run();

  /// The start on the UI thread: the application object, the due background tasks, the activation
  /// and a message naming the files that could not be opened. Completes when all that has run.
  platform::async::Task<> StartAsync();
  App* Application() const { return app_.get(); }

 private:
  /// Activates the running application with `commandLine`'s files or launch (this start's, or what a
  /// later start handed over to this one) and names the files that could not be opened. UI thread.
  platform::async::Task<> ActivateAsync(CommandLine commandLine);
  /// The same, in `turn` after `previous`: activations reach the application in the order they came,
  /// however long each took to build. `turn` ends once the application has been activated.
  platform::async::Task<> ActivateInTurnAsync(CommandLine commandLine, platform::async::Task<> previous,
                                              platform::async::TaskCompletionSource<> turn);

  CommandLine commandLine_;
  // The turn of the last activation; the start's own goes first.
  platform::async::Task<> activationTurn_;
  std::unique_ptr<App> app_;
};

}  // namespace tarvolin::app
