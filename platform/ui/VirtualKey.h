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
  Delete = 46,
  A = 65,
  V = 86,
  F5 = 116,
  GamepadA = 195,
  GamepadB = 196,
};

}  // namespace tarvolin::platform::ui
