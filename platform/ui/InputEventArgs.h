// Arguments of the input events that bubble up the element tree: taps, keys and pointer moves.
// Positions are in the coordinates of the window's content.
#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/RoutedEventArgs.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::ui {

class TappedRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
};

class KeyRoutedEventArgs : public RoutedEventArgs {
 public:
  KeyRoutedEventArgs() = default;
  KeyRoutedEventArgs(DependencyObject* originalSource, VirtualKey key) : RoutedEventArgs(originalSource), Key(key) {}
  VirtualKey Key = VirtualKey::None;
};

class PointerRoutedEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  Point Position;
};

}  // namespace tarvolin::platform::ui
