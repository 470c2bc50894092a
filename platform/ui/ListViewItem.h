// The container of one item of a list or grid view: shows the item and whether it is selected.
#pragma once

#include "platform/ui/ContentControl.h"

namespace tarvolin::platform::ui {

class ListViewItem : public ContentControl {
 public:
  static const DependencyProperty* IsSelectedProperty();
  bool IsSelected() const { return Get<bool>(IsSelectedProperty()); }
  void SetIsSelected(bool value) { Set(IsSelectedProperty(), value); }
};

class GridViewItem : public ListViewItem {};

}  // namespace tarvolin::platform::ui
