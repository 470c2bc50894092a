// Keys as the input layer reports them (the platform's virtual-key numbers: Enter 13, Escape 27 and
// so on). Only the keys the application and the terminal presenter name are listed; any other number
// may still arrive as a VirtualKey value.
#pragma once

namespace tarvolin::platform::ui {

enum class VirtualKey : int {
  None = 0,
  Back = 8,
  Tab = 9,
  Enter = 13,
  Shift = 16,
  Control = 17,
  Menu = 18,
  Escape = 27,
  Space = 32,
  PageUp = 33,
  PageDown = 34,
  End = 35,
  Home = 36,
  Left = 37,
  Up = 38,
  Right = 39,
  Down = 40,
  Insert = 45,
  Delete = 46,
  Number0 = 48,
  Number9 = 57,
  A = 65,
  C = 67,
  P = 80,
  Q = 81,
  S = 83,
  V = 86,
  X = 88,
  Z = 90,
  F1 = 112,
  F2 = 113,
  F3 = 114,
  F4 = 115,
  F5 = 116,
  F6 = 117,
  F7 = 118,
  F8 = 119,
  F9 = 120,
  F10 = 121,
  F11 = 122,
  F12 = 123,
  GamepadA = 195,
  GamepadB = 196,
};

/// The modifier keys held with a key or a pointer event (flags; the platform's numbering).
enum class VirtualKeyModifiers : unsigned { None = 0, Control = 1, Menu = 2, Shift = 4 };

constexpr VirtualKeyModifiers operator|(VirtualKeyModifiers a, VirtualKeyModifiers b) {
  return static_cast<VirtualKeyModifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasModifier(VirtualKeyModifiers set, VirtualKeyModifiers flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

}  // namespace tarvolin::platform::ui
