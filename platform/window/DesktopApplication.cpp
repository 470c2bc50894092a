#include "platform/window/DesktopApplication.h"

#include <gtk/gtk.h>

#include "platform/core/Exceptions.h"
#include "platform/window/detail/Guarded.h"
#include "platform/window/detail/LocalHandover.h"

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
    if (!g_application_get_dbus_connection(G_APPLICATION(application_))) RegisterLocally();
  }
  return IsPrimary();
}

void DesktopApplication::RegisterLocally() {
  auto path = detail::LocalHandover::SocketPath(id_);
  if (path.empty()) return;
  // Two instances starting together: the one that does not get to listen reaches the other.
  for (int attempt = 0; attempt < 2 && !handover_; ++attempt) {
    if ((handover_ = detail::LocalHandover::Connect(path))) {
      handsOver_ = true;
      return;
    }
    handover_ = detail::LocalHandover::Listen(path, [this](detail::LocalHandover::Activation activation) {
      detail::RunGuarded([this, &activation] {
        if (activation.kind == "open" && FilesOpened)
          FilesOpened(std::move(activation.fields));
        else if (activation.kind == "launch" && Launched)
          Launched(std::move(activation.fields.front()));
      });
    });
  }
}

bool DesktopApplication::IsPrimary() const {
  return registered_ && !handsOver_ && !g_application_get_is_remote(G_APPLICATION(application_));
}

void DesktopApplication::ForwardFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return ForwardLaunch({});
  if (handsOver_) {
    detail::LocalHandover::Activation activation{"open", {}};
    for (const auto& path : paths) {
      GFile* file = g_file_new_for_commandline_arg(path.c_str());
      if (char* local = g_file_get_path(file)) activation.fields.emplace_back(local), g_free(local);
      g_object_unref(file);
    }
    handover_->Send(activation);
    return;
  }
  std::vector<GFile*> files;
  files.reserve(paths.size());
  for (const auto& path : paths) files.push_back(g_file_new_for_commandline_arg(path.c_str()));
  g_application_open(G_APPLICATION(application_), files.data(), static_cast<int>(files.size()), "");
  for (GFile* file : files) g_object_unref(file);
  Flush();
}

void DesktopApplication::ForwardLaunch(const std::string& arguments) {
  if (handsOver_) {
    handover_->Send({"launch", {arguments}});
    return;
  }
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

namespace {

// Whether the session bus has a notification server GLib can hand a notification to: GNOME's own
// service while it runs, or a freedesktop one running or started on demand. Without one GLib would
// print a warning for each notification; the window's own toast is then all the person sees.
bool HasNotificationServer(GDBusConnection* connection) {
  auto ask = [connection](const char* method, GVariant* parameters, const char* replyType) {
    return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  };
  auto running = [&ask](const char* name) {
    GVariant* reply = ask("NameHasOwner", g_variant_new("(s)", name), "(b)");
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply, "(b)", &owned), g_variant_unref(reply);
    return owned != FALSE;
  };
  if (running("org.gtk.Notifications") || running("org.freedesktop.Notifications")) return true;
  GVariant* reply = ask("ListActivatableNames", nullptr, "(as)");
  if (!reply) return false;
  const char** names = nullptr;
  g_variant_get(reply, "(^a&s)", &names);
  bool activatable = names && g_strv_contains(names, "org.freedesktop.Notifications");
  g_free(names);
  g_variant_unref(reply);
  return activatable;
}

}  // namespace

void DesktopApplication::SendNotification(const std::string& id, const std::string& title,
                                          const std::string& body, const std::string& launchArguments) {
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (!connection || !HasNotificationServer(connection)) return;
  GNotification* notification = g_notification_new(title.c_str());
  if (!body.empty()) g_notification_set_body(notification, body.c_str());
  std::string action = std::string("app.") + LaunchAction;
  g_notification_set_default_action_and_target_value(notification, action.c_str(),
                                                     g_variant_new_string(launchArguments.c_str()));
  g_application_send_notification(G_APPLICATION(application_), id.c_str(), notification);
  g_object_unref(notification);
}

}  // namespace tarvolin::platform::window
