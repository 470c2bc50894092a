// Arguments of DragEnter, DragOver, DragLeave and Drop: the data being dragged, where it is (window
// coordinates), and the operation a target accepts (set it in DragOver to accept a drop).
#pragma once

#include <memory>

#include "platform/ui/Point.h"
#include "platform/ui/RoutedEventArgs.h"

namespace tarvolin::platform::ui {

class DataPackageView;
enum class DataPackageOperation;

class DragEventArgs : public RoutedEventArgs {
 public:
  using RoutedEventArgs::RoutedEventArgs;
  std::shared_ptr<DataPackageView> DataView;
  DataPackageOperation AcceptedOperation{};
  Point Position;
};

}  // namespace tarvolin::platform::ui
