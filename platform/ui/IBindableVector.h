// A list that item controls can read without knowing its element type: its size, its items as
// std::any, and (optionally) changes through INotifyCollectionChanged. ObservableCollection<T> is one;
// item controls take their ItemsSource as this interface.
#pragma once

#include <any>
#include <cstddef>

namespace tarvolin::platform::ui {

class IBindableVector {
 public:
  virtual ~IBindableVector() = default;
  virtual std::size_t Size() const = 0;
  virtual std::any GetAt(std::size_t index) const = 0;
  /// The index of the first item equal to `item`, or -1.
  virtual int IndexOf(const std::any& item) const = 0;
};

}  // namespace tarvolin::platform::ui
