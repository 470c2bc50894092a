/*
 * Pins the translation from GDK key values to virtual key codes. One table compares the raw
 * numbers, including keys that have none; a second check ties the named constants to the same
 * translation, so that neither a wrong number nor a wrong name goes unnoticed.
 */
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <utility>

#include "platform/window/KeyMap.h"

using tarvolin::platform::ui::VirtualKey;
using tarvolin::platform::window::VirtualKeyFromKeyval;

namespace {

// The expected code is a plain number, so a row does not depend on the VirtualKey constant being
// right.
struct KeyCase {
  const char* name;
  unsigned keyval;
  int virtualKey;
};

// Runs of keys keep their distance from the first: z is 65 + 25 = 90, keypad 9 is 96 + 9 = 105 and
// F24 is 112 + 23 = 135. Both cases of a letter share one code, while main and keypad digits
// differ. 0 means that the key value has no virtual key.
constexpr KeyCase Cases[] = {
    {"Enter", GDK_KEY_Return, 13},
    {"keypad Enter", GDK_KEY_KP_Enter, 13},
    {"Escape", GDK_KEY_Escape, 27},
    {"Tab", GDK_KEY_Tab, 9},
    {"Shift+Tab arrives as ISO_Left_Tab", GDK_KEY_ISO_Left_Tab, 9},
    {"Backspace", GDK_KEY_BackSpace, 8},
    {"Delete", GDK_KEY_Delete, 46},
    {"keypad Delete", GDK_KEY_KP_Delete, 46},
    {"Insert", GDK_KEY_Insert, 45},
    {"Space", GDK_KEY_space, 32},
    {"Left", GDK_KEY_Left, 37},
    {"Up", GDK_KEY_Up, 38},
    {"Right", GDK_KEY_Right, 39},
    {"Down", GDK_KEY_Down, 40},
    {"keypad Up without Num Lock", GDK_KEY_KP_Up, 38},
    {"Home", GDK_KEY_Home, 36},
    {"End", GDK_KEY_End, 35},
    {"Page Up", GDK_KEY_Page_Up, 33},
    {"Page Down", GDK_KEY_Page_Down, 34},
    {"a", GDK_KEY_a, 65},
    {"A", GDK_KEY_A, 65},
    {"z", GDK_KEY_z, 90},
    {"0", GDK_KEY_0, 48},
    {"9", GDK_KEY_9, 57},
    {"keypad 0", GDK_KEY_KP_0, 96},
    {"keypad 9", GDK_KEY_KP_9, 105},
    {"keypad +", GDK_KEY_KP_Add, 107},
    {"F1", GDK_KEY_F1, 112},
    {"F5", GDK_KEY_F5, 116},
    {"F12", GDK_KEY_F12, 123},
    {"F24", GDK_KEY_F24, 135},
    {"left Shift", GDK_KEY_Shift_L, 160},
    {"right Control", GDK_KEY_Control_R, 163},
    {"left Alt", GDK_KEY_Alt_L, 164},
    {"AltGr", GDK_KEY_ISO_Level3_Shift, 165},
    {"Super", GDK_KEY_Super_L, 91},
    {"context menu", GDK_KEY_Menu, 93},
    {"minus", GDK_KEY_minus, 189},
    {"period", GDK_KEY_period, 190},
    {"slash", GDK_KEY_slash, 191},
    {"browser Back", GDK_KEY_Back, 166},
    {"a Cyrillic letter has no key of its own", GDK_KEY_Cyrillic_ef, 0},
    {"a dead key has none", GDK_KEY_dead_acute, 0},
    {"a shifted symbol has none (the unshifted key is asked first)", GDK_KEY_exclam, 0},
    {"no key", 0, 0},
};

}  // namespace

TEST(KeyMapTests, KeyValuesMapToTheirVirtualKeys) {
  for (const auto& c : Cases) {
    // Names the row in a failure message, where two numbers alone would not tell which key is
    // meant.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(VirtualKeyFromKeyval(c.keyval)), c.virtualKey);
  }
  // Links two names to the numbers checked above, 13 and 65.
  EXPECT_EQ(VirtualKeyFromKeyval(GDK_KEY_Return), VirtualKey::Enter);
  EXPECT_EQ(VirtualKeyFromKeyval(GDK_KEY_a), VirtualKey::A);
}

// Compares through the enum constants, so a constant with a wrong value fails here even when the
// numeric table passes. The letters are given in lower case, as they arrive without Shift.
TEST(KeyMapTests, EachNamedKeyIsTheOneTheWindowDelivers) {
  const std::pair<unsigned, VirtualKey> named[] = {
      {GDK_KEY_F1, VirtualKey::F1},   {GDK_KEY_F2, VirtualKey::F2},   {GDK_KEY_F3, VirtualKey::F3},
      {GDK_KEY_F4, VirtualKey::F4},   {GDK_KEY_F5, VirtualKey::F5},   {GDK_KEY_F6, VirtualKey::F6},
      {GDK_KEY_F7, VirtualKey::F7},   {GDK_KEY_F8, VirtualKey::F8},   {GDK_KEY_F9, VirtualKey::F9},
      {GDK_KEY_F10, VirtualKey::F10}, {GDK_KEY_F11, VirtualKey::F11}, {GDK_KEY_F12, VirtualKey::F12},
      {GDK_KEY_p, VirtualKey::P},     {GDK_KEY_s, VirtualKey::S},
  };
  for (const auto& [keyval, key] : named) EXPECT_EQ(VirtualKeyFromKeyval(keyval), key) << keyval;
}
