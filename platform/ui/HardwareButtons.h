// The hardware back button of phones. Linux machines have none; tests raise BackPressed to stand
// for it. A handler that went back marks the press handled, otherwise the system leaves the
// application.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform::ui {

class BackPressedEventArgs : public EventArgs {
 public:
  bool Handled = false;
};

class HardwareButtons {
 public:
  /// Raised on the UI thread with no sender.
  static Event<const std::any&, BackPressedEventArgs&>& BackPressed() {
    static Event<const std::any&, BackPressedEventArgs&> event;
    return event;
  }
};

}  // namespace tarvolin::platform::ui
