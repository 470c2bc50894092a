// A second process of the application for the hand-over tests: registers under the id it is given,
// says whether it found a primary instance, and hands that one files or launch arguments.
//   tarvolin_window_testpeer ID files PATH...
//   tarvolin_window_testpeer ID launch [ARGUMENTS]
// It exits with 0 once the primary took them; when the primary refused them (it is closing) it prints
// "refused", registers again, prints "primary" or "remote", and exits with 3.
// It also answers, as a file manager would ask GIO, which type a file name has and whether the
// application with the desktop entry ID is offered for it:
//   tarvolin_window_testpeer ID offers NAME...      prints "NAME TYPE yes|no" per name
// As the primary instance it shows a toast, waits for the bus to have answered whatever that sent, and
// prints "shown"; its error output goes to its standard output, so the test sees anything GLib printed:
//   tarvolin_window_testpeer ID toast
// As the primary instance it shows a window and ends it through Application::Exit, asked for once from
// the window's loop and twice from another thread; it prints "suspending" each time the suspending path
// runs and "ended" with the presenter's status after the window is gone:
//   tarvolin_window_testpeer ID exit
// As the primary instance it shows a window titled "Close test" whose saving never ends; it prints
// "saving" when a close starts the suspending path and "ended" with the status once the bound ended it:
//   tarvolin_window_testpeer ID close
#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/appmodel/Application.h"
#include "platform/async/Tasks.h"
#include "platform/system/ToastNotification.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/NotificationPresenter.h"
#include "platform/window/WindowPresenter.h"

namespace {

int PrintOffers(const std::string& desktopId, char** names, int count) {
  for (int i = 0; i < count; ++i) {
    char* type = g_content_type_guess(names[i], nullptr, 0, nullptr);
    bool offered = false;
    GList* apps = g_app_info_get_all_for_type(type);
    for (GList* app = apps; app; app = app->next)
      if (desktopId == g_app_info_get_id(G_APP_INFO(app->data))) offered = true;
    g_list_free_full(apps, g_object_unref);
    std::printf("%s %s %s\n", names[i], type, offered ? "yes" : "no");
    g_free(type);
  }
  return 0;
}

int ShowToast(tarvolin::platform::window::DesktopApplication& application) {
  using tarvolin::platform::system::ToastNotification;
  auto toast = std::make_shared<ToastNotification>(tarvolin::platform::system::ToastTemplateType::ToastText02);
  toast->SetText(0, "Extracted");
  toast->SetText(1, "Click to open the folder");
  toast->SetLaunch("folderToken=tok-2");
  tarvolin::platform::window::NotificationPresenter(application).Show(toast);
  // The bus answers in order: once it has answered this call, it has answered what the toast sent,
  // and the answers wait on the main loop.
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application.Native()));
  GVariant* id = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (id) g_variant_unref(id);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  std::printf("shown\n");
  return 0;
}

int ExitThroughTheApplication(const std::string& id) {
  using tarvolin::platform::appmodel::Application;
  tarvolin::platform::window::WindowPresenterOptions options;
  options.ApplicationId = id;
  options.Title = "Exit test";
  options.Presenter.Started = [] {
    tarvolin::platform::ui::Window::Current()->SetContent(std::make_shared<tarvolin::platform::ui::TextBlock>("ready"));
    g_idle_add([](gpointer) -> gboolean {
      Application::Exit();
      return G_SOURCE_REMOVE;
    }, nullptr);
    std::thread([] {
      Application::Exit();
      Application::Exit();
    }).join();
  };
  options.Presenter.Suspending = [] {
    std::printf("suspending\n");
    std::fflush(stdout);
    Application::Exit();
    return tarvolin::platform::async::CompletedTask();
  };
  int status = tarvolin::platform::window::RunWindowPresenter(std::move(options));
  std::printf("ended %d\n", status);
  return status;
}

int CloseWhileSaving(const std::string& id) {
  tarvolin::platform::window::WindowPresenterOptions options;
  options.ApplicationId = id;
  options.Title = "Close test";
  options.Presenter.Started = [] {
    tarvolin::platform::ui::Window::Current()->SetContent(std::make_shared<tarvolin::platform::ui::TextBlock>("ready"));
  };
  // A saving that never ends: the process ends at the presenter's bound.
  static tarvolin::platform::async::TaskCompletionSource<> never;
  options.Presenter.Suspending = [] {
    std::printf("saving\n");
    std::fflush(stdout);
    return never.GetTask();
  };
  int status = tarvolin::platform::window::RunWindowPresenter(std::move(options));
  std::printf("ended %d\n", status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string what = argv[2];
  if (what == "offers") return PrintOffers(argv[1], argv + 3, argc - 3);
  if (what == "exit") return ExitThroughTheApplication(argv[1]);
  if (what == "close") return CloseWhileSaving(argv[1]);
  if (what == "toast") dup2(STDOUT_FILENO, STDERR_FILENO);
  using tarvolin::platform::window::DesktopApplication;
  DesktopApplication application(argv[1]);
  bool primary = application.Register();
  std::printf("%s\n", primary ? "primary" : "remote");
  std::fflush(stdout);
  if (primary && what == "toast") return ShowToast(application);
  if (primary) return 1;
  DesktopApplication::HandOver handed;
  if (what == "files") {
    handed = application.ForwardFiles(std::vector<std::string>(argv + 3, argv + argc));
  } else if (what == "launch") {
    handed = application.ForwardLaunch(argc > 3 ? argv[3] : "");
  } else {
    return 2;
  }
  // Refused by a primary that is closing: this start registers again, as the window's start does.
  if (handed == DesktopApplication::HandOver::Refused) {
    std::printf("refused\n%s\n", application.Register() ? "primary" : "remote");
    return 3;
  }
  return handed == DesktopApplication::HandOver::Taken ? 0 : 4;
}
