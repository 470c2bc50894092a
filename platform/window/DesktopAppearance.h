// What the desktop says about how windows should look: a light or dark colour scheme and how large
// text should be. The scheme comes from, in this order: GTK_THEME (a ":dark" variant or not), the
// desktop portal's "color-scheme" setting, GTK's gtk-application-prefer-dark-theme, a theme name that
// ends in "-dark"; light otherwise, as GTK's own widgets. Text scale: Xft.dpi (GTK's gtk-xft-dpi)
// against 96, times GDK_DPI_SCALE. The window applies both; this type only reads and watches them.
//
// Everything here runs on the UI thread (GTK's settings and the portal's answers come on it).
#pragma once

#include <functional>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace tarvolin::platform::window {

class DesktopAppearance {
 public:
  /// The portal's "color-scheme" values.
  enum class PortalScheme { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

  /// What the scheme is read from; pure, so each source's precedence can be tested on its own.
  struct Sources {
    std::optional<std::string> GtkThemeVariable;  // GTK_THEME
    std::optional<PortalScheme> Portal;           // absent: no portal answered
    bool PreferDarkSetting = false;               // gtk-application-prefer-dark-theme
    std::string ThemeName;                        // gtk-theme-name
  };
  static bool IsDark(const Sources& sources);
  /// `xftDpi` in 1024ths of a dot per inch (GTK's unit; 0 or less: not set), `dpiScale` as
  /// GDK_DPI_SCALE reads (null or not a positive number: 1). Clamped to 0.5 … 4.
  static double TextScale(int xftDpi, const char* dpiScale);

  /// Reads the desktop now and watches GTK's settings and the portal; `changed` runs after each
  /// later change of IsDark() or TextScale() (not for what the constructor read).
  explicit DesktopAppearance(std::function<void()> changed);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

  bool IsDark() const { return dark_; }
  double TextScale() const { return textScale_; }

 private:
  void Update(bool notify = true);
  void ReadPortal();
  void OnPortalValue(unsigned value);

  std::function<void()> changed_;
  Sources sources_;
  bool dark_ = false;
  double textScale_ = 1;
  unsigned long settingsHandlers_[3] = {0, 0, 0};
  GDBusConnection* bus_ = nullptr;
  unsigned portalSubscription_ = 0;
  void* cancellable_ = nullptr;
};

}  // namespace tarvolin::platform::window
