// A second process of the application for the hand-over tests: registers under the id it is given,
// says whether it found a primary instance, and hands that one files or launch arguments.
//   tarvolin_window_testpeer ID files PATH...
//   tarvolin_window_testpeer ID launch [ARGUMENTS]
// It also answers, as a file manager would ask GIO, which type a file name has and whether the
// application with the desktop entry ID is offered for it:
//   tarvolin_window_testpeer ID offers NAME...      prints "NAME TYPE yes|no" per name
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/DesktopApplication.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (std::string(argv[2]) == "offers") return PrintOffers(argv[1], argv + 3, argc - 3);
  tarvolin::platform::window::DesktopApplication application(argv[1]);
  bool primary = application.Register();
  std::printf("%s\n", primary ? "primary" : "remote");
  std::fflush(stdout);
  if (primary) return 1;
  std::string what = argv[2];
  if (what == "files") {
    application.ForwardFiles(std::vector<std::string>(argv + 3, argv + argc));
  } else if (what == "launch") {
    application.ForwardLaunch(argc > 3 ? argv[3] : "");
  } else {
    return 2;
  }
  return 0;
}
