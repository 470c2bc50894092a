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
#include "platform/ui/ItemSet.h"

namespace tarvolin::platform::ui {

// Keeps the items in a vector and funnels every change through Raise, after the vector already has
// its new content. The untyped IBindableList methods unpack each std::any to T and hand over to
// the typed ones, so both routes notify alike. T must be copyable, since notifications carry their
// own copies of items.
template <typename T>
class ObservableCollection : public IBindableList, public INotifyCollectionChanged, public INotifyPropertyChanged {
 public:
  ObservableCollection() { RegisterEquality(); }
  explicit ObservableCollection(std::vector<T> items) : items_(std::move(items)) { RegisterEquality(); }
  // Declaring the copy operations deleted also suppresses the moves, so a collection keeps its
  // address, which Raise hands out as sender.
  ObservableCollection(const ObservableCollection&) = delete;
  ObservableCollection& operator=(const ObservableCollection&) = delete;

  CollectionChangedEvent& CollectionChanged() override { return collectionChanged_; }
  PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }

  std::size_t Size() const override { return items_.size(); }
  const T& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<T>& Items() const { return items_; }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

  // A bad index throws std::out_of_range from at(), whereas the changing methods throw
  // ArgumentOutOfRangeException.
  std::any GetAt(std::size_t index) const override { return std::any(items_.at(index)); }
  int IndexOf(const std::any& item) const override {
    // std::any has no == of its own, so lists of std::any, like those of types without ==, go
    // through AnyEquals below.
    if constexpr (!std::is_same_v<T, std::any> && std::equality_comparable<T>) {
      auto typed = std::any_cast<T>(&item);
      // The stored type must be exactly T: in a list of std::string, an any holding a const char*
      // is not found.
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
  // Removes only the first equal item, unlike RemoveItems, which takes all of them.
  bool RemoveItem(const std::any& item) override {
    int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(static_cast<std::size_t>(index));
    return true;
  }

  void AppendItems(const std::vector<std::any>& items) override {
    // Everything is converted before the list is touched, so one item of the wrong type throws
    // with nothing added.
    std::vector<T> typed;
    typed.reserve(items.size());
    for (const auto& item : items) {
      if constexpr (std::is_same_v<T, std::any>) {
        typed.push_back(item);
      } else {
        auto p = std::any_cast<T>(&item);
        if (!p) throw InvalidCastException("The item does not fit the list.");
        typed.push_back(*p);
      }
    }
    AppendRange(std::move(typed));
  }
  std::size_t RemoveItems(const std::vector<std::any>& items) override {
    if (items.empty() || items_.empty()) return 0;
    ItemSet gone(items.begin(), items.end(), items.size());
    // Each item equal to one of those given goes, duplicates too: removing {a} from [a, b, a]
    // returns 2.
    return RemoveWhere([&gone](const T& item) { return gone.count(std::any(item)) != 0; });
  }

  void Append(T item) { InsertAt(items_.size(), std::move(item)); }
  /// Appends `items` with one Add notification that carries them all.
  void AppendRange(std::vector<T> items) {
    // An empty range raises nothing.
    if (items.empty()) return;
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Add);
    // Read before the insertion, when the size is still the index the first new item will get.
    args.NewStartingIndex = static_cast<int>(items_.size());
    args.NewItems.reserve(items.size());
    // The copies for the notification come first, because the insertion below moves the items out.
    for (const auto& item : items) args.NewItems.push_back(std::any(item));
    items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    Raise(args);
  }
  /// Removes every item for which `pred` holds, keeping the order of the rest, with one Remove
  /// notification carrying the removed items in their order. Its OldStartingIndex is where they stood
  /// when they stood together, else -1 (readers then take the list anew). How many went.
  template <typename Pred>
  std::size_t RemoveWhere(Pred pred) {
    // One pass moves each item into either the kept list or the notification. The predicate must
    // not read this collection, whose earlier items have already been moved out.
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Remove);
    std::vector<T> kept;
    kept.reserve(items_.size());
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!pred(items_[i])) {
        kept.push_back(std::move(items_[i]));
        continue;
      }
      if (args.OldItems.empty()) first = i;
      last = i;
      args.OldItems.push_back(std::any(std::move(items_[i])));
    }
    // Needed even when nothing matched, since the kept items were moved out of the old vector.
    items_ = std::move(kept);
    if (args.OldItems.empty()) return 0;
    // Removing indexes 1, 2 and 3 spans 3 - 1 + 1 = 3 places for 3 items, so the start is 1;
    // removing only 1 and 3 spans 3 places for 2 items and gives -1.
    args.OldStartingIndex = last - first + 1 == args.OldItems.size() ? static_cast<int>(first) : -1;
    Raise(args);
    return args.OldItems.size();
  }
  void InsertAt(std::size_t index, T item) {
    // An index equal to the size is valid and appends.
    if (index > items_.size()) throw ArgumentOutOfRangeException("index");
    // Inserts a copy, as the notification still needs the item.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    NotifyCollectionChangedEventArgs args(NotifyCollectionChangedAction::Add);
    args.NewItems.push_back(std::any(std::move(item)));
    args.NewStartingIndex = static_cast<int>(index);
    Raise(args);
  }
  void RemoveAt(std::size_t index) {
    if (index >= items_.size()) throw ArgumentOutOfRangeException("index");
    // Taken before the erase, which destroys the element the notification has to report.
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
    // The replacement is announced even when the new item equals the old one.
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
    // `to` is the final index, counted after the removal: Move(0, 2) on [a, b, c, d] leaves [b, c,
    // d], then gives [b, c, a, d]. Moving to the last index inserts at the end.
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
    // Raised even when the list was already empty, unlike the range methods, which stay silent
    // when nothing changes.
    Raise(NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset));
  }

 private:
  static void RegisterEquality() {
    // Lets untyped lookups (IndexOf of an std::any) compare this collection's items.
    if constexpr (!std::is_same_v<T, std::any>) detail::RegisterEquality<T>();
  }
  void Raise(const NotifyCollectionChangedEventArgs& args) {
    // "Count" is announced first, and for replacements and moves as well. Each sender is wrapped
    // as a pointer to the interface of its event, so a handler must any_cast to exactly that
    // pointer type, not to the collection's.
    propertyChanged_.Invoke(std::any(static_cast<INotifyPropertyChanged*>(this)), PropertyChangedEventArgs("Count"));
    collectionChanged_.Invoke(std::any(static_cast<INotifyCollectionChanged*>(this)), args);
  }

  std::vector<T> items_;
  CollectionChangedEvent collectionChanged_;
  PropertyChangedEvent propertyChanged_;
};

}  // namespace tarvolin::platform::ui
