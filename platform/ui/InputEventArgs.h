// Arguments of the input events that bubble up the element tree: taps, keys and pointer moves.
// Positions are in the coordinates of the window's content.
#pragma once

#include <cstdint>

#include "platform/ui/Point.h"
#include "platform/ui/RoutedEventArgs.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::ui {

class TappedRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
};

/// What the keyboard reports beside the key: how many times it repeated while held (0 for the
/// first press).
struct CorePhysicalKeyStatus {
  std::uint32_t RepeatCount = 0;
};

class KeyRoutedEventArgs : public RoutedEventArgs {
 public:
  KeyRoutedEventArgs() = default;
  KeyRoutedEventArgs(DependencyObject* originalSource, VirtualKey key) : RoutedEventArgs(originalSource), Key(key) {}
  VirtualKey Key = VirtualKey::None;
  CorePhysicalKeyStatus KeyStatus;
};

class PointerRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
};

}  // namespace tarvolin::platform::ui
