// A list bindings may also change without knowing its element type: items arrive and leave as
// std::any (an item of another type is an InvalidCastException). ObservableCollection<T> is one.
#pragma once

#include <any>

#include "platform/ui/IBindableVector.h"

namespace tarvolin::platform::ui {

class IBindableList : public IBindableVector {
 public:
  virtual void AppendItem(const std::any& item) = 0;
  /// Removes the first item equal to `item`; false when none is.
  virtual bool RemoveItem(const std::any& item) = 0;
};

}  // namespace tarvolin::platform::ui
