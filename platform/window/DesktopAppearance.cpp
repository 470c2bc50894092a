/*
 * Works out dark or light and the text scale, and reports when either changes. All inputs meet in
 * Update: GTK's settings signals call it directly, while portal answers first store their value
 * through OnPortalValue. Update rereads GTK's settings, recomputes both results and runs the
 * callback only on a difference. The constructor computes once silently before it starts listening
 * to the portal. The destructor disconnects the handlers and cancels the pending read, because
 * they hold a raw pointer to the object.
 */
#include "platform/window/DesktopAppearance.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window/detail/Guarded.h"

namespace tarvolin::platform::window {

namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* AppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* SchemeKey = "color-scheme";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The number inside the portal's answer, which older portals wrap in one variant more.
std::optional<unsigned> SchemeOf(GVariant* value) {
  // Takes a reference of its own so that each unwrapped level can be released alike: a 1 inside
  // two variants yields 1. A type other than uint32 gives no value, and the callers then ignore
  // the answer.
  GVariant* inner = g_variant_ref(value);
  while (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<unsigned> scheme;
  if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  if (inner) g_variant_unref(inner);
  return scheme;
}

}  // namespace

// The first source with an opinion ends the search: a GTK_THEME without ":dark" means light even
// when the portal prefers dark.
bool DesktopAppearance::IsDark(const Sources& sources) {
  // GTK_THEME names the theme and its variant for this process alone: the strongest word.
  if (sources.GtkThemeVariable && !sources.GtkThemeVariable->empty())
    return EndsWith(*sources.GtkThemeVariable, ":dark");
  if (sources.Portal && *sources.Portal != PortalScheme::NoPreference)
    return *sources.Portal == PortalScheme::PreferDark;
  // A false setting is no vote for light; the theme name still decides.
  if (sources.PreferDarkSetting) return true;
  return EndsWith(sources.ThemeName, "-dark") || EndsWith(sources.ThemeName, "-Dark");
}

double DesktopAppearance::TextScale(int xftDpi, const char* dpiScale) {
  // 147456 is 144 dots per inch and gives 1.5; a factor of "2" then makes it 3.
  double scale = xftDpi > 0 ? xftDpi / 1024.0 / 96.0 : 1.0;
  if (dpiScale && *dpiScale) {
    char* end = nullptr;
    double factor = std::strtod(dpiScale, &end);
    // The whole string must be a number: "2x" leaves end on the x and is ignored.
    if (end && *end == '\0' && factor > 0) scale *= factor;
  }
  return std::clamp(scale, 0.5, 4.0);
}

DesktopAppearance::DesktopAppearance(std::function<void()> changed) : changed_(std::move(changed)) {
  if (const char* theme = std::getenv("GTK_THEME")) sources_.GtkThemeVariable = theme;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    const char* watched[] = {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name",
                             "notify::gtk-xft-dpi"};
    for (int i = 0; i < 3; ++i)
      settingsHandlers_[i] = g_signal_connect(settings, watched[i], G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                                detail::RunGuarded([self] { static_cast<DesktopAppearance*>(self)->Update(); });
                                              }),
                                              this);
  }
  // Silent, since the owner can read the results once construction ends. The portal's answer comes
  // later through Update() and may run the callback.
  Update(false);
  ReadPortal();
}

DesktopAppearance::~DesktopAppearance() {
  if (GtkSettings* settings = gtk_settings_get_default())
    for (auto handler : settingsHandlers_)
      if (handler) g_signal_handler_disconnect(settings, handler);
  if (cancellable_) {
    // Cancelling makes a pending read finish with an error, and its callback then returns before
    // touching this object.
    g_cancellable_cancel(G_CANCELLABLE(cancellable_));
    g_object_unref(cancellable_);
  }
  if (bus_) {
    if (portalSubscription_) g_dbus_connection_signal_unsubscribe(bus_, portalSubscription_);
    g_object_unref(bus_);
  }
}

void DesktopAppearance::Update(bool notify) {
  double scale = TextScale(0, std::getenv("GDK_DPI_SCALE"));
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean preferDark = FALSE;
    char* name = nullptr;
    int dpi = 0;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &name,
                 "gtk-xft-dpi", &dpi, nullptr);
    sources_.PreferDarkSetting = preferDark;
    sources_.ThemeName = name ? name : "";
    // g_object_get handed over a copy of the name.
    g_free(name);
    scale = TextScale(dpi, std::getenv("GDK_DPI_SCALE"));
  }
  bool dark = IsDark(sources_);
  bool changed = dark != dark_ || scale != textScale_;
  // Stored before the callback runs, so that it reads the new values.
  dark_ = dark;
  textScale_ = scale;
  if (changed && notify && changed_) changed_();
}

void DesktopAppearance::ReadPortal() {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  // Subscribed before the current value is asked for, so a change in between is not missed. The
  // subscription already filters by namespace, which leaves only the key to check.
  portalSubscription_ = g_dbus_connection_signal_subscribe(
      bus_, PortalName, SettingsInterface, "SettingChanged", PortalPath, AppearanceNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
          gpointer self) {
        const char* ns = nullptr;
        const char* key = nullptr;
        GVariant* value = nullptr;
        // The two strings point into the parameters and must not be freed; the value is a new
        // reference, released below.
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        if (key && std::string(key) == SchemeKey)
          if (auto scheme = SchemeOf(value))
            detail::RunGuarded([&] { static_cast<DesktopAppearance*>(self)->OnPortalValue(*scheme); });
        if (value) g_variant_unref(value);
      },
      this, nullptr);
  cancellable_ = g_cancellable_new();
  // Asked without waiting: a desktop without the portal simply never answers with a value.
  g_dbus_connection_call(
      bus_, PortalName, PortalPath, SettingsInterface, "Read", g_variant_new("(ss)", AppearanceNamespace, SchemeKey),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, G_CANCELLABLE(cancellable_),
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
          // Cancelled: the appearance is gone; any other error: no portal, nothing to follow.
          g_error_free(error);
          return;
        }
        GVariant* value = g_variant_get_child_value(reply, 0);
        if (auto scheme = SchemeOf(value))
          detail::RunGuarded([&] { static_cast<DesktopAppearance*>(self)->OnPortalValue(*scheme); });
        g_variant_unref(value);
        g_variant_unref(reply);
      },
      this);
}

void DesktopAppearance::OnPortalValue(unsigned value) {
  // Values beyond 2 count as no preference, so a 3 passes the choice on to GTK's settings instead
  // of becoming an undeclared enumerator.
  sources_.Portal = value <= 2 ? static_cast<PortalScheme>(value) : PortalScheme::NoPreference;
  Update();
}

}  // namespace tarvolin::platform::window
