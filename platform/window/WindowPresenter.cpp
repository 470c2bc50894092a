#include "platform/window/WindowPresenter.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appmodel/Application.h"
#include "platform/appmodel/ExitWatchdog.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/Tasks.h"
#include "platform/core/StartupTrace.h"
#include "platform/storage/Pickers.h"
#include "platform/system/DesktopIntegration.h"
#include "platform/ui/Window.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/DispatcherSource.h"
#include "platform/window/DisplayClipboard.h"
#include "platform/window/FilePickerPresenter.h"
#include "platform/window/NotificationPresenter.h"
#include "platform/window/WindowHost.h"

namespace tarvolin::platform::window {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// How long the suspending path may take at the exit before the process ends without it.
constexpr guint SuspendingLimitSeconds = 5;
// How often a start registers again after a closing window refused it.
constexpr int MostHandOverAttempts = 5;

// The closing of one run: the suspending path once, then the end of the loop.
struct Closing {
  GMainLoop* loop = nullptr;
  std::function<async::Task<>()> suspending;
  /// Runs as the closing starts: the window goes and takes no more hand-overs.
  std::function<void()> starting;
  bool started = false;
  bool asking = false;
  guint limit = 0;

  /// Asks whether to close (one question at a time); starts the closing on yes.
  void Ask(const std::function<async::Task<bool>()>& question) {
    if (started || asking) return;
    asking = true;
    async::FireAndForget(AskAsync(question));
  }
  async::Task<> AskAsync(std::function<async::Task<bool>()> question) {
    bool close = true;
    try {
      auto asked = question();
      close = co_await asked;
    } catch (...) {
      // A question that cannot be asked does not keep the person from leaving.
    }
    asking = false;
    if (close) Start();
  }

  void Start() {
    if (started) return;
    started = true;
    if (starting) starting();
    limit = g_timeout_add_seconds(SuspendingLimitSeconds, [](gpointer self) -> gboolean {
      auto* closing = static_cast<Closing*>(self);
      closing->limit = 0;
      g_main_loop_quit(closing->loop);
      return G_SOURCE_REMOVE;
    }, this);
    if (!suspending) return g_main_loop_quit(loop);
    async::Task<> saved;
    try {
      saved = suspending();
    } catch (...) {
      // Saving failed; leaving must still work.
      return g_main_loop_quit(loop);
    }
    auto* mainLoop = loop;
    saved.State()->OnCompleted([mainLoop] {
      // Completion may come on any thread; the loop's end is taken on the loop's own.
      g_idle_add([](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, mainLoop);
    });
  }
};

}  // namespace

// Whether this process can reach a session bus the way GLib looks for one: the address in the
// environment, the bus socket in the runtime folder, else one that dbus-launch starts.
static bool SessionBusReachable() {
  if (IsSet("DBUS_SESSION_BUS_ADDRESS")) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    if (g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS)) return true;
  gchar* launcher = g_find_program_in_path("dbus-launch");
  bool found = launcher != nullptr;
  g_free(launcher);
  return found;
}

bool HasDisplay() { return IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY"); }

int RunWindowPresenter(WindowPresenterOptions options) {
  if (!HasDisplay()) return WindowUnavailable;
  // The window is drawn by cairo into an image that GTK only shows, so OpenGL brings nothing but its
  // cost: loading the driver (with a software rasteriser, longer than all the rest of the start) and
  // its memory. GDK_DEBUG keeps the display from preparing OpenGL, GSK_RENDERER has the window shown
  // by cairo straight away (rather than after a failed try at OpenGL, which GTK reports on standard
  // error). Both settings are GTK's own and are taken back once GTK has read them (the renderer's when
  // the window is shown), so programs this one starts keep theirs; a person's own settings stay.
  bool glSetting = !IsSet("GDK_DEBUG");
  if (glSetting) g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  bool rendererSetting = !IsSet("GSK_RENDERER");
  if (rendererSetting) g_setenv("GSK_RENDERER", "cairo", TRUE);
  // GTK ends the process when it cannot open its display; find out first, while another back end can
  // still take over.
  // The window's class names the program, as the desktop entry's StartupWMClass expects, so docks and
  // task bars put the window under the entry.
  if (!g_get_prgname()) g_set_prgname("tarvolin");
  // Accessibility reaches its own bus through the session bus; without one GTK would only print a
  // warning for the person at every window. The instances then find each other through a socket of
  // their own (DesktopApplication).
  bool sessionBus = SessionBusReachable();
  if (!IsSet("GTK_A11Y") && !sessionBus) g_setenv("GTK_A11Y", "none", TRUE);
  // Connecting to the session bus (the socket, the authentication, the Hello) runs on GLib's bus
  // thread while GTK opens the display and loads its theme here; the registration below then takes
  // the same shared connection, waiting only for what is left of its set-up.
  if (sessionBus)
    g_bus_get(G_BUS_TYPE_SESSION, nullptr,
              [](GObject*, GAsyncResult* result, gpointer) {
                if (GDBusConnection* connection = g_bus_get_finish(result, nullptr)) g_object_unref(connection);
              },
              nullptr);
  TraceStartup("window back end starting");
  bool opened = gtk_init_check();
  TraceStartup("GTK started");
  if (glSetting) g_unsetenv("GDK_DEBUG");
  auto takeBackRenderer = [&rendererSetting] {
    if (rendererSetting) g_unsetenv("GSK_RENDERER");
    rendererSetting = false;
  };
  if (!opened) {
    takeBackRenderer();
    return WindowUnavailable;
  }

  DesktopApplication application(options.ApplicationId.empty() ? DesktopApplication::DefaultId
                                                                : options.ApplicationId);
  try {
    // A window that is closing refuses the hand-over and gives up its place: this start then opens
    // its own window (or hands over to another start that got there first).
    for (int attempt = 0; !application.Register(); ++attempt) {
      auto handed = !options.Files.empty()
                        ? application.ForwardFiles(options.Files)
                        : application.ForwardLaunch(options.HasLaunchArguments ? options.LaunchArguments : std::string());
      if (handed == DesktopApplication::HandOver::Taken) return 0;
      if (handed == DesktopApplication::HandOver::Unanswered || attempt == MostHandOverAttempts) {
        std::fprintf(stderr,
                     "tarvolin: the open Tarvolin window did not take this start (it did not answer); nothing "
                     "was opened.\n");
        return 1;
      }
    }
  } catch (const std::exception& error) {
    takeBackRenderer();
    std::fprintf(stderr, "tarvolin: %s\n", error.what());
    return WindowUnavailable;
  }

  TraceStartup("registered in the session");
  auto dispatcher = async::Dispatcher::ForCurrentThread();
  if (!dispatcher) dispatcher = async::Dispatcher::Create();
  DispatcherSource source(dispatcher);
  auto model = ui::Window::Current();
  auto host = std::make_unique<WindowHost>(application, model, options.Title);
  system::UseWindowIntegration(std::make_shared<NotificationPresenter>(application),
                               std::make_shared<DisplayClipboard>(gtk_widget_get_display(host->NativeWindow())));
  // The desktop's own choosers answer the pickers; the object model's dialogs answer the rest.
  auto pickers = std::make_shared<storage::PathPickerPresenter>(
      std::make_shared<FilePickerPresenter>(GTK_WINDOW(host->NativeWindow())));
  storage::PickerPresenter::Set(pickers);
  presenter::InstallDialogs();

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Closing closing{loop, [&options] { return presenter::EndAndSuspend(options.Presenter); }, nullptr};
  // The person sees the window go at once, and a start from now on opens a window of its own; the
  // saving goes on out of sight.
  closing.starting = [&host, &application] {
    application.StopTakingHandOvers();
    host->Hide();
  };
  // A close the person asks for is put to the application first (a run going asks whether to stop it);
  // the signals below end at once.
  host->CloseRequested = [&closing, &options] {
    if (!options.Presenter.Closing) return closing.Start();
    closing.Ask(options.Presenter.Closing);
  };
  // Exit may come from any thread; the closing starts on the loop's own, while the loop runs.
  auto exitTarget = std::make_shared<std::atomic<Closing*>>(&closing);
  appmodel::Application::SetExitHandler([exitTarget] {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer target) -> gboolean {
      if (auto* closing = static_cast<std::shared_ptr<std::atomic<Closing*>>*>(target)->get()->load()) closing->Start();
      return G_SOURCE_REMOVE;
    }, new std::shared_ptr<std::atomic<Closing*>>(exitTarget), [](gpointer target) {
      delete static_cast<std::shared_ptr<std::atomic<Closing*>>*>(target);
    });
  });
  std::vector<guint> signals;
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    signals.push_back(g_unix_signal_add(signal, [](gpointer closing) -> gboolean {
      static_cast<Closing*>(closing)->Start();
      return G_SOURCE_CONTINUE;
    }, &closing));
  // The loop takes those signals only between two pieces of work: should the UI thread be stuck in
  // one, the process still ends.
  std::optional<appmodel::ExitWatchdog> watchdog;
  watchdog.emplace(dispatcher, std::vector<int>{SIGTERM, SIGHUP, SIGINT}, nullptr);

  auto activated = model->Activated.Add([&host](const std::any&, const ui::WindowActivatedEventArgs&) { host->Present(); });
  application.FilesOpened = [&](std::vector<std::string> files) {
    if (options.FilesOpened) options.FilesOpened(std::move(files));
    host->Present();
  };
  application.Launched = [&](std::string arguments) {
    if (options.Launched) options.Launched(std::move(arguments));
    host->Present();
  };

  TraceStartup("window made");
  if (options.Presenter.Started) options.Presenter.Started();
  TraceStartup("content started");
  if (!model->IsActivated()) model->Activate();
  host->Present();
  takeBackRenderer();
  g_main_loop_run(loop);

  appmodel::Application::SetExitHandler(nullptr);
  exitTarget->store(nullptr);
  watchdog.reset();
  for (guint id : signals) g_source_remove(id);
  if (closing.limit) g_source_remove(closing.limit);
  application.FilesOpened = nullptr;
  application.Launched = nullptr;
  model->Activated.Remove(activated);
  if (storage::PickerPresenter::Current() == pickers) storage::PickerPresenter::Set(nullptr);
  pickers.reset();
  host.reset();
  // Work the closing left behind (a last toast, a write that finished) runs before the end.
  dispatcher->RunPending();
  g_main_loop_unref(loop);
  return 0;
}

}  // namespace tarvolin::platform::window
