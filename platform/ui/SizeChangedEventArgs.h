// The old and new rendered size of an element, raised after the layout pass that changed it.
#pragma once

#include "platform/ui/RoutedEventArgs.h"
#include "platform/ui/Size.h"

namespace tarvolin::platform::ui {

class SizeChangedEventArgs : public RoutedEventArgs {
 public:
  SizeChangedEventArgs(DependencyObject* source, Size previous, Size next)
      : RoutedEventArgs(source), PreviousSize(previous), NewSize(next) {}
  Size PreviousSize;
  Size NewSize;
};

}  // namespace tarvolin::platform::ui
