// A scrolling list of selectable items (ListView stacks them, GridView wraps them). A tap changes the
// selection by SelectionMode: Single selects the item, Multiple toggles it, Extended selects just it.
// With IsItemClickEnabled a double tap, Enter or Space raises ItemClick instead (a single tap only
// selects); without it Enter and Space act as a tap. SelectedItems
// is the live list of selected items; changing it (allowed in Multiple and Extended mode only) changes
// the selection. The arrows, PageUp, PageDown, Home and End move the focus from item to item, by
// index, scrolling the item reached into view. Every change raises SelectionChanged once with what was added and removed.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/ItemSet.h"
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
  bool Contains(const std::any& item) const { return index_.count(item) != 0; }
  /// These fail with InvalidOperationException unless the list allows several selected items. Each
  /// change, a range too, raises SelectionChanged once; a range costs in proportion to the list's items.
  void Append(const std::any& item);
  /// Selects those of `items` that are in the list and not selected yet, in their order.
  void AppendRange(const std::vector<std::any>& items);
  bool Remove(const std::any& item);
  /// Deselects those of `items` that are selected; how many were.
  std::size_t RemoveRange(const std::vector<std::any>& items);
  void Clear();
  const std::vector<std::any>& Items() const { return items_; }

 private:
  friend class ListViewBase;
  ListViewBase* owner_;
  std::vector<std::any> items_;
  ItemSet index_;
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

  /// Clicks the item at `index` as Enter on its container does: ItemClick when enabled, else the
  /// selection changes by the mode.
  void ClickItemAt(std::size_t index);
  /// A tap on the item's container; `tapCount` 2 is a double click. With ItemClick enabled a single
  /// tap only selects by the mode and a double one clicks; otherwise both act as ClickItemAt.
  void TapItemAt(std::size_t index, int tapCount);

  /// Whether the keyboard focus goes to the rows (a list: one tab stop entered at its current row)
  /// rather than to the control itself.
  virtual bool FocusesItems() const { return true; }
  /// The row the keyboard is on: the one last focused, else the first selected, else the first.
  std::size_t CurrentIndex() const;
  /// Brings the current row into view and focuses it; false when the list has no items.
  bool FocusCurrentItem(ui::FocusState state);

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
  void SelectByModeAt(std::size_t index);
  /// Up, Down, PageUp, PageDown, Home and End on an item move the focus through the items.
  void OnNavigationKey(KeyRoutedEventArgs& e);
  /// Replaces the selection with `items` and announces the difference.
  void ApplySelection(std::vector<std::any> items);
  /// Adds `added` (none selected yet) to the selection and announces it.
  void ApplyAdded(std::vector<std::any> added);
  void SyncContainersAndProperties();
  /// The items of the list as a set, for checking many items at once.
  ItemSet ListedItems() const;

  SelectedItemCollection selected_;
  bool syncing_ = false;
  std::optional<std::size_t> focusedIndex_;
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
