// A scrolling list of selectable items (ListView stacks them, GridView wraps them). A tap (or Enter or
// Space on the focused item) either raises ItemClick (IsItemClickEnabled) or changes the selection by
// SelectionMode: Single selects the item, Multiple toggles it, Extended selects just it. SelectedItems
// is the live list of selected items; changing it (allowed in Multiple and Extended mode only) changes
// the selection. The arrows, PageUp, PageDown, Home and End move the focus from item to item, by
// index, scrolling the item reached into view. Every change raises SelectionChanged once with what was added and removed.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ListViewItem.h"
#include "platform/ui/SelectionChangedEventArgs.h"

namespace tarvolin::platform::ui {

enum class ListViewSelectionMode { None = 0, Single = 1, Multiple = 2, Extended = 3 };

class ListViewBase;

/// The selected items of a list view, in selection order.
class SelectedItemCollection {
 public:
  explicit SelectedItemCollection(ListViewBase& owner) : owner_(&owner) {}
  std::size_t Size() const { return items_.size(); }
  std::any GetAt(std::size_t index) const { return items_.at(index); }
  int IndexOf(const std::any& item) const;
  bool Contains(const std::any& item) const { return IndexOf(item) >= 0; }
  /// These fail with InvalidOperationException unless the list allows several selected items.
  void Append(const std::any& item);
  bool Remove(const std::any& item);
  void Clear();
  const std::vector<std::any>& Items() const { return items_; }

 private:
  friend class ListViewBase;
  ListViewBase* owner_;
  std::vector<std::any> items_;
};

class ListViewBase : public ItemsControl {
 public:
  ListViewBase();

  static const DependencyProperty* SelectionModeProperty();
  static const DependencyProperty* IsItemClickEnabledProperty();
  static const DependencyProperty* SelectedIndexProperty();
  static const DependencyProperty* SelectedItemProperty();

  ListViewSelectionMode SelectionMode() const { return Get<ListViewSelectionMode>(SelectionModeProperty()); }
  void SetSelectionMode(ListViewSelectionMode mode) { Set(SelectionModeProperty(), mode); }
  bool IsItemClickEnabled() const { return Get<bool>(IsItemClickEnabledProperty()); }
  void SetIsItemClickEnabled(bool value) { Set(IsItemClickEnabledProperty(), value); }
  /// -1 when nothing is selected.
  int SelectedIndex() const { return Get<int>(SelectedIndexProperty()); }
  void SetSelectedIndex(int index);
  std::any SelectedItem() const { return GetValue(SelectedItemProperty()); }
  void SetSelectedItem(const std::any& item);
  SelectedItemCollection& SelectedItems() { return selected_; }
  void SelectAll();

  /// Clicks the item at `index` as a tap on its container would.
  void ClickItemAt(std::size_t index);

  /// Raised on the UI thread with the list (as DependencyObject*) as sender.
  Event<const std::any&, const SelectionChangedEventArgs&> SelectionChanged;
  Event<const std::any&, const ItemClickEventArgs&> ItemClick;

 protected:
  bool UsesScrollViewer() const override { return true; }
  std::shared_ptr<UIElement> GetContainerForItemOverride() const override;
  void PrepareContainerForItemOverride(UIElement& container, const std::any& item) override;
  void OnItemsChanged(const NotifyCollectionChangedEventArgs& change) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  friend class SelectedItemCollection;
  void CheckMultiple() const;
  /// Up, Down, PageUp, PageDown, Home and End on an item move the focus through the items.
  void OnNavigationKey(KeyRoutedEventArgs& e);
  /// Replaces the selection with `items` and announces the difference.
  void ApplySelection(std::vector<std::any> items);
  void SyncContainersAndProperties();

  SelectedItemCollection selected_;
  bool syncing_ = false;
};

/// Stacks its items in an ItemsStackPanel, which keeps containers only for the rows in view.
class ListView : public ListViewBase {
 protected:
  std::shared_ptr<Panel> DefaultItemsPanel() const override;
};

class GridView : public ListViewBase {
 protected:
  std::shared_ptr<Panel> DefaultItemsPanel() const override;
};

}  // namespace tarvolin::platform::ui
