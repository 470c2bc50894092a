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

namespace {

// The primary's own interface for hand-overs: unlike GLib's activations, each call is answered, so a
// start knows whether the primary took its files or is closing.
constexpr const char* HandOverInterface = "io.tarvolin.HandOver";
constexpr const char* HandOverXml =
    "<node><interface name='io.tarvolin.HandOver'>"
    "<method name='Open'><arg type='as' name='paths' direction='in'/><arg type='b' name='taken' direction='out'/></method>"
    "<method name='Launch'><arg type='s' name='arguments' direction='in'/><arg type='b' name='taken' direction='out'/></method>"
    "</interface></node>";

std::string HandOverPath(GApplication* application) {
  const char* path = g_application_get_dbus_object_path(application);
  return std::string(path ? path : "/") + (path && std::string(path) == "/" ? "" : "/") + "HandOver";
}

}  // namespace

DesktopApplication::DesktopApplication(const std::string& id) : id_(id) { Create(); }

void DesktopApplication::Create() {
  application_ = gtk_application_new(id_.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(application_, "open", G_CALLBACK(OnOpen), this);
  GSimpleAction* launch = g_simple_action_new(LaunchAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(launch, "activate", G_CALLBACK(OnLaunchAction), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(launch));
  g_object_unref(launch);
}

DesktopApplication::~DesktopApplication() {
  if (handOverObject_)
    if (GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_)))
      g_dbus_connection_unregister_object(connection, handOverObject_);
  g_signal_handlers_disconnect_by_data(application_, this);
  if (GAction* launch = g_action_map_lookup_action(G_ACTION_MAP(application_), LaunchAction))
    g_signal_handlers_disconnect_by_data(launch, this);
  // GLib offers no way to leave the bus other than ending g_application_run(), which this loop does
  // not use: a registered application stays until the process ends, which releases its name.
  if (!registered_) g_object_unref(application_);
}

bool DesktopApplication::Register() {
  if (registered_ && !IsPrimary()) {
    // A hand-over was refused: the primary is closing. This process tries to take its place, with an
    // application of its own (GLib registers an application once); the one that found the primary
    // stays with GLib until the process ends.
    g_signal_handlers_disconnect_by_data(application_, this);
    if (GAction* launch = g_action_map_lookup_action(G_ACTION_MAP(application_), LaunchAction))
      g_signal_handlers_disconnect_by_data(launch, this);
    handover_.reset();
    handsOver_ = false;
    registered_ = false;
    Create();
  }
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
    if (IsPrimary()) ServeHandOvers();
  }
  return IsPrimary();
}

void DesktopApplication::ServeHandOvers() {
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (!connection || handOverObject_) return;
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(HandOverXml, nullptr);
  static const GDBusInterfaceVTable vtable{
      [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        auto* me = static_cast<DesktopApplication*>(self);
        bool taken = me->taking_;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", taken));
        if (!taken) return;
        std::vector<std::string> fields;
        if (std::string(method) == "Open") {
          const char** paths = nullptr;
          g_variant_get(parameters, "(^a&s)", &paths);
          for (auto* path = paths; path && *path; ++path) fields.emplace_back(*path);
          g_free(paths);
          me->Take("open", std::move(fields));
        } else {
          const char* arguments = nullptr;
          g_variant_get(parameters, "(&s)", &arguments);
          fields.emplace_back(arguments ? arguments : "");
          me->Take("launch", std::move(fields));
        }
      },
      nullptr, nullptr, {}};
  handOverObject_ = g_dbus_connection_register_object(connection, HandOverPath(G_APPLICATION(application_)).c_str(),
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
}

void DesktopApplication::Take(const std::string& kind, std::vector<std::string> fields) {
  detail::RunGuarded([&] {
    if (kind == "open" && FilesOpened)
      FilesOpened(std::move(fields));
    else if (kind == "launch" && Launched && !fields.empty())
      Launched(std::move(fields.front()));
  });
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
      Take(activation.kind, std::move(activation.fields));
    });
  }
}

bool DesktopApplication::IsPrimary() const {
  return registered_ && !handsOver_ && !g_application_get_is_remote(G_APPLICATION(application_));
}

void DesktopApplication::StopTakingHandOvers() {
  if (!IsPrimary() || !taking_) return;
  taking_ = false;
  // Without a socket to reach, a later start listens itself.
  if (handover_) handover_.reset();
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (!connection) return;
  // Given up before anything is refused: a start that was refused finds the name free when it
  // registers again (the bus handles one connection's messages in order).
  GVariant* released = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ReleaseName",
                                                   g_variant_new("(s)", id_.c_str()), G_VARIANT_TYPE("(u)"),
                                                   G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (released) g_variant_unref(released);
}

std::vector<std::string> DesktopApplication::AbsolutePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> absolute;
  for (const auto& path : paths) {
    // Only local files can be opened; a location without a local path is left out.
    GFile* file = g_file_new_for_commandline_arg(path.c_str());
    if (char* local = g_file_get_path(file)) absolute.emplace_back(local), g_free(local);
    g_object_unref(file);
  }
  return absolute;
}

DesktopApplication::HandOver DesktopApplication::ForwardFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return ForwardLaunch({});
  auto absolute = AbsolutePaths(paths);
  if (handsOver_) return SendLocally("open", std::move(absolute));
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& path : absolute) g_variant_builder_add(&list, "s", path.c_str());
  return CallPrimary("Open", g_variant_new("(as)", &list));
}

DesktopApplication::HandOver DesktopApplication::ForwardLaunch(const std::string& arguments) {
  if (handsOver_) return SendLocally("launch", {arguments});
  return CallPrimary("Launch", g_variant_new("(s)", arguments.c_str()));
}

DesktopApplication::HandOver DesktopApplication::CallPrimary(const char* method, GVariant* parameters) {
  GDBusConnection* connection = g_application_get_dbus_connection(G_APPLICATION(application_));
  if (!connection) {
    g_variant_unref(g_variant_ref_sink(parameters));
    return HandOver::Refused;
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, id_.c_str(), HandOverPath(G_APPLICATION(application_)).c_str(), HandOverInterface, method,
      parameters, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, HandOverLimitMilliseconds, nullptr, &error);
  if (!reply) {
    // A primary that is gone (its name free, or it ended before answering) took nothing.
    bool late = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_clear_error(&error);
    return late ? HandOver::Unanswered : HandOver::Refused;
  }
  gboolean taken = FALSE;
  g_variant_get(reply, "(b)", &taken);
  g_variant_unref(reply);
  return taken ? HandOver::Taken : HandOver::Refused;
}

DesktopApplication::HandOver DesktopApplication::SendLocally(const char* kind, std::vector<std::string> fields) {
  if (!handover_->Send({kind, std::move(fields)})) return HandOver::Refused;
  switch (handover_->AwaitTaken(std::chrono::milliseconds(HandOverLimitMilliseconds))) {
    case detail::LocalHandover::Answer::Taken: return HandOver::Taken;
    case detail::LocalHandover::Answer::None: return HandOver::Unanswered;
    default: return HandOver::Refused;
  }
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
