// A list that announces every change (CollectionChanged) and is readable by item controls as an
// IBindableVector. Changes are announced after they happened, on the thread that made them; the
// collection is not locked (UI-thread use).
#pragma once

#include <algorithm>
#include <any>
#include <concepts>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/INotifyPropertyChanged.h"
#include "platform/ui/DependencyProperty.h"
#include "platform/ui/IBindableList.h"
#include "platform/ui/INotifyCollectionChanged.h"

namespace tarvolin::platform::ui {

template <typename T>
class ObservableCollection : public IBindableList, public INotifyCollectionChanged, public INotifyPropertyChanged {
 public:
  ObservableCollection() { RegisterEquality(); }
  explicit ObservableCollection(std::vector<T> items) : items_(std::move(items)) { RegisterEquality(); }
  ObservableCollection(const ObservableCollection&) = delete;
  ObservableCollection& operator=(const ObservableCollection&) = delete;

  CollectionChangedEvent& CollectionChanged() override { return collectionChanged_; }
  PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }

  std::size_t Size() const override { return items_.size(); }
  const T& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<T>& Items() const { return items_; }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

  std::any GetAt(std::size_t index) const override { return std::any(items_.at(index)); }
  int IndexOf(const std::any& item) const override {
    if constexpr (!std::is_same_v<T, std::any> && std::equality_comparable<T>) {
      auto typed = std::any_cast<T>(&item);
      if (!typed) return -1;
      auto found = std::find(items_.begin(), items_.end(), *typed);
      return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
    } else {
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (detail::AnyEquals(std::any(items_[i]), item)) return static_cast<int>(i);
      return -1;
    }
  }
  /// The index of the first item equal to `item`, or -1.
  int Find(const T& item) const {
    if constexpr (std::is_same_v<T, std::any>) {
      return IndexOf(item);
    } else {
      auto found = std::find(items_.begin(), items_.end(), item);
      return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
    }
  }
  bool Contains(const T& item) const { return Find(item) >= 0; }

  void AppendItem(const std::any& item) override {
    if constexpr (std::is_same_v<T, std::any>) {
      Append(item);
    } else {
      auto typed = std::any_cast<T>(&item);
      if (!typed) throw InvalidCastException("The item does not fit the list.");
      Append(*typed);
    }
  }
  bool RemoveItem(const std::any& item) override {
    int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(static_cast<std::size_t>(index));
    return true;
  }

  void Append(T item) { InsertAt(items_.size(), std::move(item)); }
  void InsertAt(std::size_t index, T item) {
    if (index > items_.size()) throw ArgumentOutOfRangeException("index");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Add);
    args.NewItems.push_back(std::any(std::move(item)));
    args.NewStartingIndex = static_cast<int>(index);
    Raise(args);
  }
  void RemoveAt(std::size_t index) {
    if (index >= items_.size()) throw ArgumentOutOfRangeException("index");
    T removed = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Remove);
    args.OldItems.push_back(std::any(std::move(removed)));
    args.OldStartingIndex = static_cast<int>(index);
    Raise(args);
  }
  bool Remove(const T& item) {
    int index = Find(item);
    if (index < 0) return false;
    RemoveAt(static_cast<std::size_t>(index));
    return true;
  }
  void SetAt(std::size_t index, T item) {
    if (index >= items_.size()) throw ArgumentOutOfRangeException("index");
    T old = std::exchange(items_[index], item);
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Replace);
    args.OldItems.push_back(std::any(std::move(old)));
    args.NewItems.push_back(std::any(std::move(item)));
    args.OldStartingIndex = args.NewStartingIndex = static_cast<int>(index);
    Raise(args);
  }
  void Move(std::size_t from, std::size_t to) {
    if (from >= items_.size() || to >= items_.size()) throw ArgumentOutOfRangeException("index");
    T item = items_[from];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(to), item);
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Move);
    args.OldItems.push_back(std::any(item));
    args.NewItems.push_back(std::any(item));
    args.OldStartingIndex = static_cast<int>(from);
    args.NewStartingIndex = static_cast<int>(to);
    Raise(args);
  }
  /// Empties the collection; the Reset notification carries no old items.
  void Clear() {
    items_.clear();
    Raise(NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset));
  }

 private:
  static void RegisterEquality() {
    // Lets untyped lookups (IndexOf of an std::any) compare this collection's items.
    if constexpr (!std::is_same_v<T, std::any>) detail::RegisterEquality<T>();
  }
  void Raise(const NotifyCollectionChangedEventArgs& args) {
    propertyChanged_.Invoke(std::any(static_cast<INotifyPropertyChanged*>(this)), PropertyChangedEventArgs("Count"));
    collectionChanged_.Invoke(std::any(static_cast<INotifyCollectionChanged*>(this)), args);
  }

  std::vector<T> items_;
  CollectionChangedEvent collectionChanged_;
  PropertyChangedEvent propertyChanged_;
};

}  // namespace tarvolin::platform::ui
