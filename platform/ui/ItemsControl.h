// Shows a list of items: each item gets a container (its own element when the item is one, else a
// presenter with the item template, or the template the selector picks, and the item as DataContext)
// placed in the items panel. The items come from ItemsSource when set (followed through its change
// notifications), else from Items; they are read from there, never copied. A change of the source
// touches only the containers of the items it concerns. With a virtualizing panel (a list view's
// ItemsStackPanel) only the items in view have containers, made and dropped as the view scrolls;
// ContainerFromIndex answers null for the others. Item controls have no control template here: the
// panel (inside a scroll viewer where the control scrolls) is the control's visual child.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/DataTemplateSelector.h"
#include "platform/ui/IBindableVector.h"
#include "platform/ui/NotifyCollectionChangedEventArgs.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Style.h"

namespace tarvolin::platform::ui {

class ScrollViewer;

class ItemsPanelTemplate {
 public:
  using Factory = std::function<std::shared_ptr<Panel>()>;
  explicit ItemsPanelTemplate(Factory factory) : factory_(std::move(factory)) {}
  std::shared_ptr<Panel> LoadContent() const { return factory_ ? factory_() : nullptr; }

 private:
  Factory factory_;
};

class ItemsControl : public Control {
 public:
  ItemsControl();
  ~ItemsControl() override;

  static const DependencyProperty* ItemsSourceProperty();
  static const DependencyProperty* ItemTemplateProperty();
  static const DependencyProperty* ItemTemplateSelectorProperty();
  static const DependencyProperty* ItemContainerStyleProperty();
  static const DependencyProperty* ItemsPanelProperty();

  std::shared_ptr<IBindableVector> ItemsSource() const { return Get<std::shared_ptr<IBindableVector>>(ItemsSourceProperty()); }
  void SetItemsSource(std::shared_ptr<IBindableVector> source) { SetValue(ItemsSourceProperty(), std::any(std::move(source))); }
  std::shared_ptr<DataTemplate> ItemTemplate() const { return Get<std::shared_ptr<DataTemplate>>(ItemTemplateProperty()); }
  void SetItemTemplate(std::shared_ptr<DataTemplate> value) { SetValue(ItemTemplateProperty(), std::any(std::move(value))); }
  std::shared_ptr<DataTemplateSelector> ItemTemplateSelector() const {
    return Get<std::shared_ptr<DataTemplateSelector>>(ItemTemplateSelectorProperty());
  }
  void SetItemTemplateSelector(std::shared_ptr<DataTemplateSelector> value) {
    SetValue(ItemTemplateSelectorProperty(), std::any(std::move(value)));
  }
  std::shared_ptr<ui::Style> ItemContainerStyle() const { return Get<std::shared_ptr<ui::Style>>(ItemContainerStyleProperty()); }
  void SetItemContainerStyle(std::shared_ptr<ui::Style> value) { SetValue(ItemContainerStyleProperty(), std::any(std::move(value))); }
  std::shared_ptr<ItemsPanelTemplate> ItemsPanel() const { return Get<std::shared_ptr<ItemsPanelTemplate>>(ItemsPanelProperty()); }
  void SetItemsPanel(std::shared_ptr<ItemsPanelTemplate> value) { SetValue(ItemsPanelProperty(), std::any(std::move(value))); }

  /// The control's own items, shown while ItemsSource is not set.
  ObservableCollection<std::any>& Items() { return *items_; }
  /// The items shown now (from ItemsSource or Items).
  std::size_t ItemCount() const;
  std::any ItemAt(std::size_t index) const;
  int IndexOfItem(const std::any& item) const;

  /// The container of the item at `index`; null when it has none now (out of view in a virtualizing panel).
  std::shared_ptr<UIElement> ContainerFromIndex(std::size_t index) const;
  /// The containers there are now, by item index.
  const std::map<std::size_t, std::shared_ptr<UIElement>>& RealizedContainers() const { return containers_; }
  std::shared_ptr<UIElement> ContainerFromItem(const std::any& item) const;
  int IndexFromContainer(const UIElement* container) const;
  std::any ItemFromContainer(const UIElement* container) const;
  /// The panel holding the containers.
  std::shared_ptr<Panel> ItemsPanelRoot() const { return panel_; }
  /// Scrolls the view (when the control scrolls) until the item at `index` is wholly in view, lays
  /// the control out so that the item has its container, and returns that container (null when
  /// `index` is past the end).
  std::shared_ptr<UIElement> ScrollIntoView(std::size_t index);
  /// The index of the item whose container holds `element` (the container itself or anything inside
  /// it); -1 when it is in none.
  int IndexFromElement(const UIElement* element) const;
  /// Scrolls a list of rows of one height (a virtualizing stack) until the row at `index` is in view,
  /// from the rows' height alone, without laying out: usable while a layout pass runs. False when the
  /// rows are not of that kind.
  bool ScrollRowIntoView(std::size_t index);
  /// How many items one view of the list shows (at least 1): what PageUp and PageDown move by.
  std::size_t ItemsPerPage() const;
  /// The scroll viewer around the panel, for controls that scroll; null otherwise.
  std::shared_ptr<ui::ScrollViewer> ScrollViewer() const { return scrollViewer_; }

 protected:
  /// Whether the panel sits in a scroll viewer (list and grid views do).
  virtual bool UsesScrollViewer() const { return false; }
  virtual std::shared_ptr<Panel> DefaultItemsPanel() const;
  virtual bool IsItemItsOwnContainerOverride(const std::any& item) const;
  virtual std::shared_ptr<UIElement> GetContainerForItemOverride() const;
  virtual void PrepareContainerForItemOverride(UIElement& container, const std::any& item);
  virtual void ClearContainerForItemOverride(UIElement& container, const std::any& item) {}
  /// Called after the items changed and their containers followed.
  virtual void OnItemsChanged(const NotifyCollectionChangedEventArgs& change) {}
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;
  /// Makes the panel (and the containers) when they do not exist yet.
  void BuildPanel();

 private:
  friend class ItemsStackPanel;
  /// The list the items are read from: ItemsSource, or Items when it is not set.
  IBindableVector& Source() const;
  void Regenerate();
  void WatchSource();
  void OnSourceChanged(const NotifyCollectionChangedEventArgs& change);
  /// The container of the item at `index`, made (and put into the panel) when it has none.
  std::shared_ptr<UIElement> Realize(std::size_t index);
  /// Takes the container of the item at `index` out of the panel.
  void Release(std::size_t index, const std::any& item);
  void ReleaseAll();
  /// Moves the containers of items from `from` on by `delta` places (items inserted or removed before them).
  void ShiftContainers(std::size_t from, std::ptrdiff_t delta);
  bool Virtualizing() const;

  std::shared_ptr<ObservableCollection<std::any>> items_;
  std::shared_ptr<Panel> panel_;
  std::shared_ptr<ui::ScrollViewer> scrollViewer_;
  std::map<std::size_t, std::shared_ptr<UIElement>> containers_;
  std::function<void()> unwatch_;
  bool built_ = false;
};

}  // namespace tarvolin::platform::ui
