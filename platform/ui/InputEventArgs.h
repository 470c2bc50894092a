// Arguments of the input events that travel the element tree: taps, keys, typed text and pointer moves.
// Positions are in the coordinates of the window's content.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Point.h"
#include "platform/ui/RoutedEventArgs.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::ui {

class TappedRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
  /// 1 for a click, 2 for the second click of a double click (quick, at one place, on one element).
  int TapCount = 1;
};

/// The physical state of a key event: how often the key repeated while held, whether it was down
/// before, whether this is its release.
struct CorePhysicalKeyStatus {
  std::uint32_t RepeatCount = 0;
  bool WasKeyDown = false;
  bool IsKeyReleased = false;
};

class KeyRoutedEventArgs : public RoutedEventArgs {
 public:
  KeyRoutedEventArgs() = default;
  KeyRoutedEventArgs(DependencyObject* originalSource, VirtualKey key) : RoutedEventArgs(originalSource), Key(key) {}
  VirtualKey Key = VirtualKey::None;
  VirtualKeyModifiers Modifiers = VirtualKeyModifiers::None;
  CorePhysicalKeyStatus KeyStatus;
};

/// Text a person committed into the focused element (typed, composed by an input method, or pasted
/// text that is not a drop), as UTF-8.
class TextInputRoutedEventArgs : public RoutedEventArgs {
 public:
  TextInputRoutedEventArgs() = default;
  TextInputRoutedEventArgs(DependencyObject* originalSource, std::string text)
      : RoutedEventArgs(originalSource), Text(std::move(text)) {}
  std::string Text;
};

class PointerRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
  VirtualKeyModifiers Modifiers = VirtualKeyModifiers::None;
};

}  // namespace tarvolin::platform::ui
