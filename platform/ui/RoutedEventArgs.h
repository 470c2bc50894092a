// Arguments of events raised by elements. OriginalSource is the element the event started at (the
// innermost one hit or focused); a handler sets Handled to stop ordinary handlers further up the route.
// Senders travel as std::any holding the raising DependencyObject*; SenderAs<T> recovers a typed view.
#pragma once

#include <any>

#include "platform/core/EventArgs.h"

namespace tarvolin::platform::ui {

class DependencyObject;

class RoutedEventArgs : public EventArgs {
 public:
  RoutedEventArgs() = default;
  explicit RoutedEventArgs(DependencyObject* originalSource) : OriginalSource(originalSource) {}
  DependencyObject* OriginalSource = nullptr;
  bool Handled = false;
};

/// The sender value elements raise their events with.
inline std::any SenderOf(DependencyObject* object) { return std::any(object); }

/// The sender as a T (null when it is not one).
template <typename T>
T* SenderAs(const std::any& sender) {
  if (auto p = std::any_cast<DependencyObject*>(&sender)) return dynamic_cast<T*>(*p);
  if (auto p = std::any_cast<T*>(&sender)) return *p;
  return nullptr;
}

}  // namespace tarvolin::platform::ui
