// The arguments every event handler of the application receives, and the handler shape used where a
// single handler (rather than a multicast Event) is stored. A sender travels as an `std::any` holding
// a pointer to the raising object (or nothing); arguments derive from EventArgs.
#pragma once

#include <any>
#include <functional>

namespace tarvolin::platform {

/// Base of event arguments; Empty() is the shared argument of events that carry nothing.
class EventArgs {
 public:
  virtual ~EventArgs() = default;
  static const EventArgs& Empty() {
    static const EventArgs empty;
    return empty;
  }
};

/// A single event handler: the sender (an `std::any` holding a pointer to the raiser, or empty) and the
/// arguments. An empty std::function stands for "no handler".
template <typename TArgs = EventArgs>
using EventHandler = std::function<void(const std::any& sender, const TArgs& args)>;

}  // namespace tarvolin::platform
