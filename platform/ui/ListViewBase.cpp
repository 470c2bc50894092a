#include "platform/ui/ListViewBase.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/ui/ItemsStackPanel.h"
#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

namespace {
bool SameItem(const std::any& a, const std::any& b) { return detail::AnyEquals(a, b); }
}  // namespace

const DependencyProperty* ListViewItem::IsSelectedProperty() {
  static auto p =
      DependencyProperty::Register<bool, ListViewItem>("IsSelected", false, PropertyEffects::AffectsRender);
  return p;
}

// --- SelectedItemCollection ---

int SelectedItemCollection::IndexOf(const std::any& item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameItem(items_[i], item)) return static_cast<int>(i);
  return -1;
}

void SelectedItemCollection::Append(const std::any& item) {
  owner_->CheckMultiple();
  if (Contains(item) || owner_->IndexOfItem(item) < 0) return;
  auto next = items_;
  next.push_back(item);
  owner_->ApplySelection(std::move(next));
}

bool SelectedItemCollection::Remove(const std::any& item) {
  owner_->CheckMultiple();
  int index = IndexOf(item);
  if (index < 0) return false;
  auto next = items_;
  next.erase(next.begin() + index);
  owner_->ApplySelection(std::move(next));
  return true;
}

void SelectedItemCollection::Clear() {
  owner_->CheckMultiple();
  owner_->ApplySelection({});
}

// --- ListViewBase ---

ListViewBase::ListViewBase() : selected_(*this) {
  KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) { OnNavigationKey(e); });
}

void ListViewBase::OnNavigationKey(KeyRoutedEventArgs& e) {
  if (e.Handled || e.Modifiers != VirtualKeyModifiers::None) return;
  auto window = OwningWindow();
  if (!window) return;
  int at = IndexFromElement(window->FocusedElement().get());
  std::size_t count = ItemCount();
  if (at < 0 || count == 0) return;
  auto current = static_cast<std::size_t>(at);
  std::size_t page = ItemsPerPage();
  std::size_t target;
  switch (e.Key) {
    case VirtualKey::Up: target = current > 0 ? current - 1 : 0; break;
    case VirtualKey::Down: target = std::min(current + 1, count - 1); break;
    case VirtualKey::PageUp: target = current > page ? current - page : 0; break;
    case VirtualKey::PageDown: target = std::min(current + page, count - 1); break;
    case VirtualKey::Home: target = 0; break;
    case VirtualKey::End: target = count - 1; break;
    default: return;
  }
  // The keys move by item index, whatever order the containers were made in; the item moved to is
  // brought into view (and so gets its container) before it takes the focus. At the ends they stop.
  e.Handled = true;
  if (target == current) return;
  if (auto container = ScrollIntoView(target)) container->Focus(FocusState::Keyboard);
}

const DependencyProperty* ListViewBase::SelectionModeProperty() {
  static auto p = DependencyProperty::Register<ListViewSelectionMode, ListViewBase>("SelectionMode",
                                                                                   ListViewSelectionMode::Single);
  return p;
}
const DependencyProperty* ListViewBase::IsItemClickEnabledProperty() {
  static auto p = DependencyProperty::Register<bool, ListViewBase>("IsItemClickEnabled", false);
  return p;
}
const DependencyProperty* ListViewBase::SelectedIndexProperty() {
  static auto p = DependencyProperty::Register<int, ListViewBase>("SelectedIndex", -1, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* ListViewBase::SelectedItemProperty() {
  static auto p = DependencyProperty::Register<std::any, ListViewBase>("SelectedItem", std::any());
  return p;
}

void ListViewBase::CheckMultiple() const {
  auto mode = SelectionMode();
  if (mode != ListViewSelectionMode::Multiple && mode != ListViewSelectionMode::Extended)
    throw InvalidOperationException("The list's selection mode does not allow several selected items.");
}

void ListViewBase::ApplySelection(std::vector<std::any> items) {
  SelectionChangedEventArgs args;
  args.OriginalSource = this;
  for (auto& old : selected_.items_)
    if (std::none_of(items.begin(), items.end(), [&](const std::any& i) { return SameItem(i, old); }))
      args.RemovedItems.push_back(old);
  for (auto& item : items)
    if (!selected_.Contains(item)) args.AddedItems.push_back(item);
  selected_.items_ = std::move(items);
  SyncContainersAndProperties();
  if (!args.AddedItems.empty() || !args.RemovedItems.empty()) SelectionChanged.Invoke(SenderOf(this), args);
}

void ListViewBase::SyncContainersAndProperties() {
  syncing_ = true;
  try {
    // Only containers that exist show selection; one made later takes it when it is prepared.
    for (auto& [index, element] : RealizedContainers())
      if (auto container = std::dynamic_pointer_cast<ListViewItem>(element))
        container->SetIsSelected(selected_.Contains(ItemAt(index)));
    if (selected_.items_.empty()) {
      SetValue(SelectedIndexProperty(), -1);
      SetValue(SelectedItemProperty(), std::any());
    } else {
      SetValue(SelectedIndexProperty(), IndexOfItem(selected_.items_.front()));
      SetValue(SelectedItemProperty(), selected_.items_.front());
    }
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void ListViewBase::SetSelectedIndex(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= ItemCount()) {
    ApplySelection({});
    return;
  }
  ApplySelection({ItemAt(static_cast<std::size_t>(index))});
}

void ListViewBase::SetSelectedItem(const std::any& item) {
  if (!item.has_value() || IndexOfItem(item) < 0) {
    ApplySelection({});
    return;
  }
  ApplySelection({item});
}

void ListViewBase::SelectAll() {
  CheckMultiple();
  std::vector<std::any> all;
  for (std::size_t i = 0; i < ItemCount(); ++i) all.push_back(ItemAt(i));
  ApplySelection(std::move(all));
}

void ListViewBase::ClickItemAt(std::size_t index) {
  if (index >= ItemCount()) return;
  auto item = ItemAt(index);
  if (IsItemClickEnabled()) {
    ItemClickEventArgs args;
    args.OriginalSource = ContainerFromIndex(index).get();
    args.ClickedItem = item;
    ItemClick.Invoke(SenderOf(this), args);
    return;
  }
  switch (SelectionMode()) {
    case ListViewSelectionMode::None: break;
    case ListViewSelectionMode::Single:
    case ListViewSelectionMode::Extended: ApplySelection({item}); break;
    case ListViewSelectionMode::Multiple: {
      auto next = selected_.items_;
      int at = selected_.IndexOf(item);
      if (at >= 0) next.erase(next.begin() + at);
      else next.push_back(item);
      ApplySelection(std::move(next));
      break;
    }
  }
}

std::shared_ptr<UIElement> ListViewBase::GetContainerForItemOverride() const { return std::make_shared<ListViewItem>(); }

void ListViewBase::PrepareContainerForItemOverride(UIElement& container, const std::any& item) {
  ItemsControl::PrepareContainerForItemOverride(container, item);
  if (auto listItem = dynamic_cast<ListViewItem*>(&container))
    listItem->SetIsSelected(selected_.Contains(item));
  // The container holds these handlers and may outlive the list (a caller keeps it).
  auto* raw = &container;
  std::weak_ptr<DependencyObject> weak = SharedFromThis();
  auto click = [weak, raw] {
    auto self = std::static_pointer_cast<ListViewBase>(weak.lock());
    if (!self) return;
    int index = self->IndexFromContainer(raw);
    if (index >= 0) self->ClickItemAt(static_cast<std::size_t>(index));
  };
  container.Tapped.Add([click](const std::any&, TappedRoutedEventArgs&) { click(); });
  container.KeyDown.Add([click](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Key != VirtualKey::Enter && e.Key != VirtualKey::Space) return;
    click();
    e.Handled = true;
  });
}

void ListViewBase::OnItemsChanged(const NotifyCollectionChangedEventArgs& change) {
  if (selected_.items_.empty()) return;
  if (change.Action == NotifyCollectionChangedAction::Add) {
    // Added items take nothing from the selection; only the index of the first selected may move.
    if (change.NewStartingIndex <= SelectedIndex()) SyncContainersAndProperties();
    return;
  }
  // Items that left the list leave the selection.
  std::vector<std::any> kept;
  for (auto& item : selected_.items_)
    if (IndexOfItem(item) >= 0) kept.push_back(item);
  if (kept.size() != selected_.items_.size()) ApplySelection(std::move(kept));
  else SyncContainersAndProperties();
}

void ListViewBase::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ItemsControl::OnPropertyChanged(args);
  if (syncing_) return;
  if (args.Property == SelectionModeProperty()) {
    auto mode = SelectionMode();
    if (mode == ListViewSelectionMode::None) ApplySelection({});
    else if (mode == ListViewSelectionMode::Single && selected_.items_.size() > 1) ApplySelection({selected_.items_.front()});
  }
}

std::shared_ptr<Panel> GridView::DefaultItemsPanel() const { return std::make_shared<ItemsWrapGrid>(); }

std::shared_ptr<Panel> ListView::DefaultItemsPanel() const { return std::make_shared<ItemsStackPanel>(); }

}  // namespace tarvolin::platform::ui
