// What the desktop says about the window's look: which of its settings decides light or dark, and how
// its text size settings combine.
#include <gtest/gtest.h>

#include "platform/window/DesktopAppearance.h"

using tarvolin::platform::window::DesktopAppearance;
using Scheme = DesktopAppearance::PortalScheme;

TEST(DesktopAppearanceTests, TheStrongestSettingDecidesBetweenLightAndDark) {
  struct Case {
    const char* name;
    DesktopAppearance::Sources sources;
    bool dark;
  };
  // The fields of Sources go from strongest to weakest: GTK_THEME, the portal's scheme, GTK's
  // prefer-dark flag, then the theme's name. The first one that says something settles the matter:
  // "Adwaita" with PreferDark and true still gives light, because a set GTK_THEME without the dark
  // variant ends the search. An empty string, an unset scheme or NoPreference passes the choice
  // on.
  const Case cases[] = {
      {"nothing said: light, as GTK's own widgets", {}, false},
      {"GTK_THEME's dark variant", {"Adwaita:dark", {}, false, ""}, true},
      {"GTK_THEME without a variant wins over the portal", {"Adwaita", Scheme::PreferDark, true, ""}, false},
      {"an empty GTK_THEME says nothing", {"", Scheme::PreferDark, false, ""}, true},
      {"the portal prefers dark", {{}, Scheme::PreferDark, false, "Adwaita"}, true},
      {"the portal prefers light over GTK's setting", {{}, Scheme::PreferLight, true, ""}, false},
      {"the portal without a preference leaves it to GTK", {{}, Scheme::NoPreference, true, ""}, true},
      {"GTK's prefer-dark setting", {{}, {}, true, "Adwaita"}, true},
      {"a dark theme by name", {{}, {}, false, "Adwaita-dark"}, true},
      {"a light theme by name", {{}, {}, false, "Adwaita"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopAppearance::IsDark(c.sources), c.dark) << c.name;
}

TEST(DesktopAppearanceTests, TextScaleComesFromXftDpiTimesGdkDpiScale) {
  struct Case {
    int xftDpi;
    const char* dpiScale;
    double scale;
  };
  // The DPI is given in 1024ths, with 96 as neutral: 144 * 1024 gives 144 / 96 = 1.5, and a factor
  // of "2" makes that 3.0. A DPI of zero or less, or a factor that is not a positive number,
  // counts as 1. The result is bounded: "100" ends at 4.0, and 12 / 96 = 0.125 is raised to 0.5.
  const Case cases[] = {
      {0, nullptr, 1.0},          {-1, nullptr, 1.0},        {96 * 1024, nullptr, 1.0},
      {144 * 1024, nullptr, 1.5}, {0, "1.5", 1.5},           {96 * 1024, "2", 2.0},
      {144 * 1024, "2", 3.0},     {0, "abc", 1.0},           {0, "-1", 1.0},
      {0, "0", 1.0},              {0, "100", 4.0},           {12 * 1024, nullptr, 0.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DesktopAppearance::TextScale(c.xftDpi, c.dpiScale), c.scale)
        << c.xftDpi << " " << (c.dpiScale ? c.dpiScale : "(unset)");
}
