// Change notification of bindable objects: the PropertyChanged event names the property whose value
// changed. Bindings and views subscribe to it; the object decides when to raise it.
#pragma once

#include <any>
#include <string>
#include <utility>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform {

class PropertyChangedEventArgs : public EventArgs {
 public:
  explicit PropertyChangedEventArgs(std::string propertyName) : PropertyName(std::move(propertyName)) {}
  std::string PropertyName;
};

/// Raised with the object (as `INotifyPropertyChanged*` in the sender) and the property's name.
using PropertyChangedEvent = Event<const std::any&, const PropertyChangedEventArgs&>;

class INotifyPropertyChanged {
 public:
  virtual ~INotifyPropertyChanged() = default;
  /// Raised on the thread that changed the property.
  virtual PropertyChangedEvent& PropertyChanged() = 0;
};

}  // namespace tarvolin::platform
