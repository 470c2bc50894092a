#include "app/Program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <unistd.h>

#include "foundation/injection/Factory.h"
#include "platform/appmodel/BackgroundTask.h"
#include "platform/archive/EngineWorker.h"
#include "platform/async/Tasks.h"
#include "platform/async/Runtime.h"
#include "platform/core/StartupTrace.h"
#include "platform/net/HttpClient.h"
#include "platform/presenter/Presenter.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/DesktopIntegration.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/window/WindowPresenter.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/viewmodels/RunningPages.h"

namespace tarvolin::app {

namespace {
namespace appmodel = platform::appmodel;
namespace async = platform::async;

std::string UnopenedMessage(const std::vector<std::string>& paths) {
  std::string text = workflow::MainPageResources::FileNotFoundLabel();
  for (const auto& path : paths) text += "\n" + path;
  return text;
}
}  // namespace

Program::Program(CommandLine commandLine) : commandLine_(std::move(commandLine)) {}

Program::~Program() = default;

async::Task<> Program::StartAsync() {
  // What is handed over while the start runs its background tasks is activated after the start's own.
  async::TaskCompletionSource<> firstTurn;
  activationTurn_ = firstTurn.GetTask();
  app_ = std::make_unique<App>();
  platform::TraceStartup("application object made");
  // The update task reads what the last activation stored, so it runs before this one's.
  try {
    auto due = appmodel::BackgroundTaskHost::RunDueTasksAsync();
    co_await due;
  } catch (...) {
    async::ReportUnhandledError(std::current_exception());
  }
  platform::TraceStartup("background tasks ran");
  auto activating = ActivateInTurnAsync(commandLine_, {}, firstTurn);
  co_await activating;
  platform::TraceStartup("activated");

  auto* app = app_.get();
  platform::system::ToastNotificationManager::SetLaunchHandler([app](const std::string& arguments) {
    app->Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(
        arguments, appmodel::ApplicationExecutionState::Running));
  });
}

async::Task<> Program::ActivateAsync(CommandLine commandLine) {
  async::TaskCompletionSource<> turn;
  auto previous = std::exchange(activationTurn_, turn.GetTask());
  return ActivateInTurnAsync(std::move(commandLine), std::move(previous), turn);
}

async::Task<> Program::ActivateInTurnAsync(CommandLine commandLine, async::Task<> previous,
                                           async::TaskCompletionSource<> turn) {
  struct EndOfTurn {
    async::TaskCompletionSource<> turn;
    ~EndOfTurn() { turn.TrySetResult(); }
  } end{turn};
  auto building = BuildActivationAsync(std::move(commandLine));
  auto activation = co_await building;
  platform::TraceStartup("activation built");
  if (previous.IsValid() && !previous.IsCompleted()) {
    co_await previous;
    if (!app_) co_return;
  }
  app_->Activate(activation->Args);

  if (!activation->Unopened.empty()) {
    auto boxes = foundation::Factory::CommonFactory().GetInstance<workflow::IMessageBoxProvider>();
    auto shown =
        boxes->ShowAsync(UnopenedMessage(activation->Unopened), workflow::MainPageResources::WarningTitle());
    async::FireAndForget(shown);
  }
}

int Program::Run() {
  // Runs of the engine cut off by a kill or a crash leave their scratch folders behind.
  platform::archive::EngineWorker::SweepLeftovers();
  platform::presenter::PresenterOptions options;
  if (commandLine_.Terminal) options.Choice = platform::presenter::BackEnd::Terminal;
  options.Started = [this] {
    // What the desktop session offers (notifications, clipboard, opening folders), where the back end
    // did not bring its own.
    platform::system::InstallDesktopIntegration("Tarvolin");
    async::FireAndForget(StartAsync());
  };
  options.Suspending = [this]() -> async::Task<> {
    if (!app_) return async::CompletedTask();
    return app_->SuspendAsync();
  };
  options.Resuming = [this] {
    if (app_) app_->Resume();
  };
  // A pack or an unpack going: closing asks the question the page asks before it is left, and any exit
  // stops the run as the Stop command does, and waits for it to clean up, before the process ends.
  options.Closing = [] { return workflow::RunningPages::ConfirmCloseAsync(); };
  options.Ending = [] { return workflow::RunningPages::StopAllAsync(); };
  // What is written to standard error while the terminal page holds the screen goes to the error log
  // and the page's message instead of across the page.
  options.Diagnostic = [this](const std::string& lines) {
    if (app_) app_->ShowDiagnostic(lines);
  };
  int status = platform::window::WindowUnavailable;
  if (!commandLine_.Terminal && platform::window::HasDisplay()) {
    namespace window = platform::window;
    window::WindowPresenterOptions windowed;
    windowed.Presenter = options;
    windowed.Files = commandLine_.Paths;
    windowed.HasLaunchArguments = commandLine_.HasLaunchArguments;
    windowed.LaunchArguments = commandLine_.LaunchArguments;
    // Later starts hand their files or launch over to this instance, which activates as it started.
    auto handedOver = [this](CommandLine commandLine) {
      if (app_) async::FireAndForget(ActivateAsync(std::move(commandLine)));
    };
    windowed.FilesOpened = [handedOver](std::vector<std::string> files) {
      CommandLine commandLine;
      commandLine.Paths = std::move(files);
      handedOver(std::move(commandLine));
    };
    windowed.Launched = [handedOver](std::string arguments) {
      CommandLine commandLine;
      commandLine.HasLaunchArguments = !arguments.empty();
      commandLine.LaunchArguments = std::move(arguments);
      handedOver(std::move(commandLine));
    };
    // A start from a terminal says there where Tarvolin went, or the terminal would stay blank.
    bool started = false;
    bool fromTerminal = ::isatty(STDERR_FILENO) == 1;
    std::string display;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
      if (const char* value = std::getenv(name); value && *value && display.empty()) display = value;
    windowed.Presenter.Started = [&started, fromTerminal, display, this, start = windowed.Presenter.Started] {
      started = true;
      if (fromTerminal) std::fputs(commandLine_.WindowNotice(false, display).c_str(), stderr);
      start();
    };
    status = window::RunWindowPresenter(std::move(windowed));
    if (status == 0 && !started && fromTerminal) std::fputs(commandLine_.WindowNotice(true, display).c_str(), stderr);
  }
  if (status == platform::window::WindowUnavailable) status = platform::presenter::RunPresenter(std::move(options));
  // The online services' requests still out would hold the exit below for as long as a server keeps
  // silent: they end now, and none starts any more.
  platform::net::HttpClient::StopAllRequests();
  platform::system::ToastNotificationManager::SetLaunchHandler(nullptr);
  app_.reset();
  // Work still running on the pool (a cache or settings write), a timer or a waiter thread would meet
  // the statics and library state that exit destroys: let the work end first, for a few seconds at
  // most; nothing of the runtime runs after.
  async::ShutdownRuntime(std::chrono::seconds(5));
  // Settings written during the run reach the disk before the process ends.
  platform::storage::ApplicationData::CloseAll();
  return status;
}

}  // namespace tarvolin::app
