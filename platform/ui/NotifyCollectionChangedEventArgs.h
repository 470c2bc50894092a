// What changed in an observable collection: items added, removed, replaced or moved at an index, or
// everything (Reset). Items travel as std::any holding the collection's element type.
#pragma once

#include <any>
#include <vector>

#include "platform/core/EventArgs.h"

namespace tarvolin::platform::ui {

enum class NotifyCollectionChangedAction { Add = 0, Remove = 1, Replace = 2, Move = 3, Reset = 4 };

class NotifyCollectionChangedEventArgs : public EventArgs {
 public:
  explicit NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction action) : Action(action) {}
  NotifyCollectionChangedAction Action;
  std::vector<std::any> NewItems;
  std::vector<std::any> OldItems;
  int NewStartingIndex = -1;
  int OldStartingIndex = -1;
};

}  // namespace tarvolin::platform::ui
