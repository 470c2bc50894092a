#include "platform/window/DesktopApplication.h"

#include <gtk/gtk.h>

#include "platform/core/Exceptions.h"
#include "platform/window/detail/Guarded.h"

namespace tarvolin::platform::window {

namespace {

// A launch's arguments are text from outside (another process, a notification server): anything
// that is not a string parameter is taken as a plain launch.
std::string StringOf(GVariant* parameter) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return {};
  return g_variant_get_string(parameter, nullptr);
}

void OnActivate(GApplication*, gpointer self) {
  auto* me = static_cast<DesktopApplication*>(self);
  detail::RunGuarded([me] {
    if (me->Launched) me->Launched({});
  });
}

void OnOpen(GApplication*, GFile** files, int count, const char*, gpointer self) {
  auto* me = static_cast<DesktopApplication*>(self);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    // Only local files can be opened; a location without a local path is left out.
    if (char* path = g_file_get_path(files[i])) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  detail::RunGuarded([me, &paths] {
    if (me->FilesOpened) me->FilesOpened(std::move(paths));
  });
}

void OnLaunchAction(GSimpleAction*, GVariant* parameter, gpointer self) {
  auto* me = static_cast<DesktopApplication*>(self);
  detail::RunGuarded([me, parameter] {
    if (me->Launched) me->Launched(StringOf(parameter));
  });
}

}  // namespace

DesktopApplication::DesktopApplication(const std::string& id) : id_(id) {
  application_ = gtk_application_new(id_.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(application_, "open", G_CALLBACK(OnOpen), this);
  GSimpleAction* launch = g_simple_action_new(LaunchAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(launch, "activate", G_CALLBACK(OnLaunchAction), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(launch));
  g_object_unref(launch);
}

DesktopApplication::~DesktopApplication() {
  g_signal_handlers_disconnect_by_data(application_, this);
  if (GAction* launch = g_action_map_lookup_action(G_ACTION_MAP(application_), LaunchAction))
    g_signal_handlers_disconnect_by_data(launch, this);
  // GLib offers no way to leave the bus other than ending g_application_run(), which this loop does
  // not use: a registered application stays until the process ends, which releases its name.
  if (!registered_) g_object_unref(application_);
}

bool DesktopApplication::Register() {
  if (!registered_) {
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
      std::string message = error ? error->message : "unknown failure";
      g_clear_error(&error);
      throw InvalidOperationException("The desktop session refused the application's registration: " +
                                      message);
    }
    registered_ = true;
  }
  return IsPrimary();
}

bool DesktopApplication::IsPrimary() const {
  return registered_ && !g_application_get_is_remote(G_APPLICATION(application_));
}

void DesktopApplication::ForwardFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return ForwardLaunch({});
  std::vector<GFile*> files;
  files.reserve(paths.size());
  for (const auto& path : paths) files.push_back(g_file_new_for_commandline_arg(path.c_str()));
  g_application_open(G_APPLICATION(application_), files.data(), static_cast<int>(files.size()), "");
  for (GFile* file : files) g_object_unref(file);
  Flush();
}

void DesktopApplication::ForwardLaunch(const std::string& arguments) {
  if (arguments.empty())
    g_application_activate(G_APPLICATION(application_));
  else
    g_action_group_activate_action(G_ACTION_GROUP(application_), LaunchAction,
                                   g_variant_new_string(arguments.c_str()));
  Flush();
}

void DesktopApplication::Flush() {
  // A second instance sends its activation without waiting for an answer; the message must have
  // left before the process exits.
  if (GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_)))
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

void DesktopApplication::SendNotification(const std::string& id, const std::string& title,
                                          const std::string& body, const std::string& launchArguments) {
  GNotification* notification = g_notification_new(title.c_str());
  if (!body.empty()) g_notification_set_body(notification, body.c_str());
  std::string action = std::string("app.") + LaunchAction;
  g_notification_set_default_action_and_target_value(notification, action.c_str(),
                                                     g_variant_new_string(launchArguments.c_str()));
  g_application_send_notification(G_APPLICATION(application_), id.c_str(), notification);
  g_object_unref(notification);
}

}  // namespace tarvolin::platform::window
