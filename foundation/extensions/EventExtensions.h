// Raising an event without first testing whether anyone listens: a missing handler is no error, and a
// handler's failure passes to the caller. Works on single handlers (EventHandler, an empty function
// meaning none) and on multicast events (platform::Event, no handlers meaning none).
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::foundation {

class EventExtensions {
 public:
  /// Calls the handler with `sender` and EventArgs::Empty() when it is set.
  static void SafeInvoke(const platform::EventHandler<>& eventHandler, const std::any& sender) {
    if (eventHandler) eventHandler(sender, platform::EventArgs::Empty());
  }

  static void SafeInvoke(const platform::EventHandler<>& eventHandler, const std::any& sender,
                         const platform::EventArgs& eventArgs) {
    if (eventHandler) eventHandler(sender, eventArgs);
  }

  /// True when a handler was called.
  template <typename T>
  static bool SafeInvoke(const platform::EventHandler<T>& eventHandler, const std::any& sender, const T& eventArgs) {
    if (!eventHandler) return false;
    eventHandler(sender, eventArgs);
    return true;
  }

  /// True when at least one handler was called.
  template <typename T>
  static bool SafeInvoke(const platform::Event<const std::any&, const T&>& event, const std::any& sender,
                         const T& eventArgs) {
    return event.Invoke(sender, eventArgs);
  }
};

}  // namespace tarvolin::foundation
