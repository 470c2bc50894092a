// Base of objects that announce changes of their properties (the recent-operation record, view models):
// RaisePropertyChanged calls the PropertyChanged handlers with the object and the property's name.
// Handlers may be added and removed from any thread; notifications run on the thread that raises them.
// Copying an object copies its values, not its subscribers. Which setters notify is up to the subclass.
#pragma once

#include <any>
#include <string>

#include "platform/core/INotifyPropertyChanged.h"

namespace tarvolin::foundation {

class BindableObject : public platform::INotifyPropertyChanged {
 public:
  BindableObject() = default;
  BindableObject(const BindableObject&) : platform::INotifyPropertyChanged() {}
  BindableObject& operator=(const BindableObject&) { return *this; }
  ~BindableObject() override = default;

  /// The sender of every notification is this object as `INotifyPropertyChanged*`.
  platform::PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }

 protected:
  /// Calls the handlers present when the call starts, on the calling thread; nothing without handlers.
  void RaisePropertyChanged(const std::string& propertyName) {
    if (!propertyChanged_.HasHandlers()) return;
    propertyChanged_.Invoke(std::any(static_cast<platform::INotifyPropertyChanged*>(this)),
                            platform::PropertyChangedEventArgs(propertyName));
  }

 private:
  platform::PropertyChangedEvent propertyChanged_;
};

}  // namespace tarvolin::foundation
