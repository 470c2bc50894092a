// A list bindings may also change without knowing its element type: items arrive and leave as
// std::any (an item of another type is an InvalidCastException). ObservableCollection<T> is one.
#pragma once

#include <any>
#include <vector>

#include "platform/ui/IBindableVector.h"

namespace tarvolin::platform::ui {

class IBindableList : public IBindableVector {
 public:
  virtual void AppendItem(const std::any& item) = 0;
  /// Removes the first item equal to `item`; false when none is.
  virtual bool RemoveItem(const std::any& item) = 0;
  /// Appends `items` with one change notification.
  virtual void AppendItems(const std::vector<std::any>& items) = 0;
  /// Removes every item equal to one of `items`, with one change notification; how many went.
  virtual std::size_t RemoveItems(const std::vector<std::any>& items) = 0;
};

}  // namespace tarvolin::platform::ui
