// Base of the application's small bindable helper objects: SetProperty stores a new value and
// announces it under the property's name only when it differs from the stored one. Builds on the
// toolkit's change-notifying object, which owns the PropertyChanged event.
#pragma once

#include <string>
#include <utility>

#include "foundation/extensions/BindableObject.h"

namespace tarvolin::ui {

class BindableBase : public foundation::BindableObject {
 public:
  ~BindableBase() override = default;

 protected:
  BindableBase() = default;

  /// Stores `value` and raises PropertyChanged with `propertyName`, unless `storage` already equals
  /// it; true when it stored.
  template <typename T>
  bool SetProperty(T& storage, const T& value, const std::string& propertyName) {
    if (storage == value) return false;
    storage = value;
    RaisePropertyChanged(propertyName);
    return true;
  }

  /// Raises PropertyChanged with `propertyName` when anyone listens.
  virtual void RaisePropertyChanged(const std::string& propertyName) {
    foundation::BindableObject::RaisePropertyChanged(propertyName);
  }
};

}  // namespace tarvolin::ui
