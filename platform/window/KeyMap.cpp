/*
 * Turns a GDK key value into a virtual key by trying a series of rules. Letters, digits and
 * function keys are computed by offset from the start of their range; the remaining keys come from
 * a table sorted at compile time and searched by halves, and then from a short list scanned in
 * order. The first rule that matches returns, and a value that none of them knows gives None.
 * There is no mutable state, so the answer depends on the argument alone.
 */
#include "platform/window/KeyMap.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace tarvolin::platform::window {

namespace {

// The platform's virtual-key numbers for keys that VirtualKey does not name.
enum Vk : int {
  Clear = 12,
  Menu = 18,
  Pause = 19,
  CapitalLock = 20,
  Print = 42,
  Snapshot = 44,
  Insert = 45,
  Help = 47,
  Number0 = 48,
  LeftWindows = 91,
  RightWindows = 92,
  Application = 93,
  NumberPad0 = 96,
  Multiply = 106,
  Add = 107,
  Separator = 108,
  Subtract = 109,
  Decimal = 110,
  Divide = 111,
  F1 = 112,
  NumberKeyLock = 144,
  Scroll = 145,
  LeftShift = 160,
  RightShift = 161,
  LeftControl = 162,
  RightControl = 163,
  LeftMenu = 164,
  RightMenu = 165,
  GoBack = 166,
  GoForward = 167,
  Refresh = 168,
  Semicolon = 186,
  Plus = 187,
  Comma = 188,
  Minus = 189,
  Period = 190,
  Slash = 191,
  Grave = 192,
  LeftBracket = 219,
  Backslash = 220,
  RightBracket = 221,
  Quote = 222,
};

// Lets VirtualKey members stand beside the plain Vk numbers in one table of ints; constexpr,
// because the table is built at compile time.
constexpr int Of(ui::VirtualKey key) { return static_cast<int>(key); }

using ui::VirtualKey;

// Keys other than letters, digits and function keys, sorted by key value for a binary search.
constexpr std::pair<unsigned, int> Keys[] = {
    {GDK_KEY_space, Of(VirtualKey::Space)},
    {GDK_KEY_apostrophe, Quote},
    {GDK_KEY_comma, Comma},
    {GDK_KEY_minus, Minus},
    {GDK_KEY_period, Period},
    {GDK_KEY_slash, Slash},
    {GDK_KEY_semicolon, Semicolon},
    {GDK_KEY_equal, Plus},
    {GDK_KEY_bracketleft, LeftBracket},
    {GDK_KEY_backslash, Backslash},
    {GDK_KEY_bracketright, RightBracket},
    {GDK_KEY_grave, Grave},
    {GDK_KEY_ISO_Left_Tab, Of(VirtualKey::Tab)},
    {GDK_KEY_BackSpace, Of(VirtualKey::Back)},
    {GDK_KEY_Tab, Of(VirtualKey::Tab)},
    {GDK_KEY_Clear, Clear},
    {GDK_KEY_Return, Of(VirtualKey::Enter)},
    {GDK_KEY_Pause, Pause},
    {GDK_KEY_Scroll_Lock, Scroll},
    {GDK_KEY_Sys_Req, Snapshot},
    {GDK_KEY_Escape, Of(VirtualKey::Escape)},
    {GDK_KEY_Home, Of(VirtualKey::Home)},
    {GDK_KEY_Left, Of(VirtualKey::Left)},
    {GDK_KEY_Up, Of(VirtualKey::Up)},
    {GDK_KEY_Right, Of(VirtualKey::Right)},
    {GDK_KEY_Down, Of(VirtualKey::Down)},
    {GDK_KEY_Page_Up, Of(VirtualKey::PageUp)},
    {GDK_KEY_Page_Down, Of(VirtualKey::PageDown)},
    {GDK_KEY_End, Of(VirtualKey::End)},
    {GDK_KEY_Print, Print},
    {GDK_KEY_Insert, Insert},
    {GDK_KEY_Menu, Application},
    {GDK_KEY_Help, Help},
    {GDK_KEY_Num_Lock, NumberKeyLock},
    {GDK_KEY_KP_Enter, Of(VirtualKey::Enter)},
    {GDK_KEY_KP_Home, Of(VirtualKey::Home)},
    {GDK_KEY_KP_Left, Of(VirtualKey::Left)},
    {GDK_KEY_KP_Up, Of(VirtualKey::Up)},
    {GDK_KEY_KP_Right, Of(VirtualKey::Right)},
    {GDK_KEY_KP_Down, Of(VirtualKey::Down)},
    {GDK_KEY_KP_Page_Up, Of(VirtualKey::PageUp)},
    {GDK_KEY_KP_Page_Down, Of(VirtualKey::PageDown)},
    {GDK_KEY_KP_End, Of(VirtualKey::End)},
    {GDK_KEY_KP_Begin, Clear},
    {GDK_KEY_KP_Insert, Insert},
    {GDK_KEY_KP_Delete, Of(VirtualKey::Delete)},
    {GDK_KEY_KP_Multiply, Multiply},
    {GDK_KEY_KP_Add, Add},
    {GDK_KEY_KP_Separator, Separator},
    {GDK_KEY_KP_Subtract, Subtract},
    {GDK_KEY_KP_Decimal, Decimal},
    {GDK_KEY_KP_Divide, Divide},
    {GDK_KEY_KP_0, NumberPad0 + 0},
    {GDK_KEY_KP_1, NumberPad0 + 1},
    {GDK_KEY_KP_2, NumberPad0 + 2},
    {GDK_KEY_KP_3, NumberPad0 + 3},
    {GDK_KEY_KP_4, NumberPad0 + 4},
    {GDK_KEY_KP_5, NumberPad0 + 5},
    {GDK_KEY_KP_6, NumberPad0 + 6},
    {GDK_KEY_KP_7, NumberPad0 + 7},
    {GDK_KEY_KP_8, NumberPad0 + 8},
    {GDK_KEY_KP_9, NumberPad0 + 9},
    {GDK_KEY_Shift_L, LeftShift},
    {GDK_KEY_Shift_R, RightShift},
    {GDK_KEY_Control_L, LeftControl},
    {GDK_KEY_Control_R, RightControl},
    {GDK_KEY_Caps_Lock, CapitalLock},
    {GDK_KEY_Alt_L, LeftMenu},
    {GDK_KEY_Alt_R, RightMenu},
    {GDK_KEY_Super_L, LeftWindows},
    {GDK_KEY_Super_R, RightWindows},
    {GDK_KEY_Delete, Of(VirtualKey::Delete)},
    {GDK_KEY_ISO_Level3_Shift, RightMenu},
};

// Returns a copy of the rows ordered by key value, with N taken from the array, so a new row can
// be added anywhere in Keys without breaking the binary search. It runs in a constant expression
// and costs nothing at startup.
template <std::size_t N>
constexpr auto Sorted(const std::pair<unsigned, int> (&keys)[N]) {
  std::array<std::pair<unsigned, int>, N> table{};
  std::copy(std::begin(keys), std::end(keys), table.begin());
  std::sort(table.begin(), table.end());
  return table;
}

constexpr auto Table = Sorted(Keys);

// Keys on multimedia keyboards and mice, outside the ordered block above.
constexpr std::array<std::pair<unsigned, int>, 3> BrowserKeys{{
    {GDK_KEY_Back, GoBack},
    {GDK_KEY_Forward, GoForward},
    {GDK_KEY_Refresh, Refresh},
}};

}  // namespace

// The range tests come before the table, which is why Keys has no rows for letters, digits or F1
// to F24.
ui::VirtualKey VirtualKeyFromKeyval(unsigned keyval) {
  // Lower case folds onto upper case: 'c' is 99, and 99 - 97 + 65 = 67, the value of 'C'.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) keyval = keyval - GDK_KEY_a + GDK_KEY_A;
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<ui::VirtualKey>(keyval);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
    return static_cast<ui::VirtualKey>(Number0 + (keyval - GDK_KEY_0));
  // F5 lies 4 above F1, so it becomes 112 + 4 = 116; F24 becomes 135.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    return static_cast<ui::VirtualKey>(F1 + (keyval - GDK_KEY_F1));
  // With codes of 0 or more, the pair (keyval, 0) sorts no later than a row with that key value,
  // so lower_bound lands on the row itself. For an absent value it lands on the next larger row or
  // on the end, hence both tests below.
  auto found = std::lower_bound(Table.begin(), Table.end(), std::make_pair(keyval, 0));
  if (found != Table.end() && found->first == keyval) return static_cast<ui::VirtualKey>(found->second);
  // Three rows are few enough to scan, so this list needs no order.
  for (const auto& [value, key] : BrowserKeys)
    if (value == keyval) return static_cast<ui::VirtualKey>(key);
  return ui::VirtualKey::None;
}

}  // namespace tarvolin::platform::window
