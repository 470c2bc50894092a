// What a selection change added and removed, and which item a click hit.
#pragma once

#include <any>
#include <vector>

#include "platform/ui/RoutedEventArgs.h"

namespace tarvolin::platform::ui {

class SelectionChangedEventArgs : public RoutedEventArgs {
 public:
  std::vector<std::any> AddedItems;
  std::vector<std::any> RemovedItems;
};

class ItemClickEventArgs : public RoutedEventArgs {
 public:
  std::any ClickedItem;
};

}  // namespace tarvolin::platform::ui
