#include "platform/ui/ListViewBase.h"

#include <algorithm>
#include <optional>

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
  owner_->ApplyAdded({item});
}

void SelectedItemCollection::AppendRange(const std::vector<std::any>& items) {
  owner_->CheckMultiple();
  // A few items are looked up in the list one by one; many at once against a set of the list's items,
  // so that selecting all of a long list costs one pass over it, not one per item.
  constexpr std::size_t kFewItems = 8;
  std::optional<ItemSet> listed;
  if (items.size() > kFewItems) listed.emplace(owner_->ListedItems());
  std::vector<std::any> added;
  added.reserve(items.size());
  for (const auto& item : items) {
    if (Contains(item)) continue;
    if (listed) {
      // Taken out of the set once added, so that an item given twice is added once.
      auto found = listed->find(item);
      if (found == listed->end()) continue;
      listed->erase(found);
    } else if (owner_->IndexOfItem(item) < 0 ||
               std::any_of(added.begin(), added.end(), [&](const std::any& a) { return SameItem(a, item); })) {
      continue;
    }
    added.push_back(item);
  }
  if (!added.empty()) owner_->ApplyAdded(std::move(added));
}

bool SelectedItemCollection::Remove(const std::any& item) {
  owner_->CheckMultiple();
  if (!Contains(item)) return false;
  auto next = items_;
  next.erase(next.begin() + IndexOf(item));
  owner_->ApplySelection(std::move(next));
  return true;
}

std::size_t SelectedItemCollection::RemoveRange(const std::vector<std::any>& items) {
  owner_->CheckMultiple();
  ItemSet gone(items.begin(), items.end(), items.size());
  std::vector<std::any> next;
  next.reserve(items_.size());
  for (const auto& item : items_)
    if (!gone.count(item)) next.push_back(item);
  std::size_t removed = items_.size() - next.size();
  if (removed) owner_->ApplySelection(std::move(next));
  return removed;
}

void SelectedItemCollection::Clear() {
  owner_->CheckMultiple();
  owner_->ApplySelection({});
}

// --- ListViewBase ---

ListViewBase::ListViewBase() : selected_(*this) {
  KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) { OnNavigationKey(e); });
  // A resize keeps the row the keyboard is on in view (a lower window shows fewer rows). This runs
  // inside the layout pass, so the view moves by the rows' height and the pass lays it out.
  SizeChanged.Add([this](const std::any&, const SizeChangedEventArgs&) {
    auto window = OwningWindow();
    int at = window ? IndexFromElement(window->FocusedElement().get()) : -1;
    if (at >= 0) ScrollRowIntoView(static_cast<std::size_t>(at));
  });
  GotFocus.Add([this](const std::any&, RoutedEventArgs& e) {
    int index = IndexFromElement(dynamic_cast<UIElement*>(e.OriginalSource));
    if (index >= 0) focusedIndex_ = static_cast<std::size_t>(index);
  });
}

std::size_t ListViewBase::CurrentIndex() const {
  std::size_t count = ItemCount();
  if (focusedIndex_ && *focusedIndex_ < count) return *focusedIndex_;
  int selected = SelectedIndex();
  return selected >= 0 && static_cast<std::size_t>(selected) < count ? static_cast<std::size_t>(selected) : 0;
}

bool ListViewBase::FocusCurrentItem(ui::FocusState state) {
  if (ItemCount() == 0) return false;
  auto container = ScrollIntoView(CurrentIndex());
  return container && container->Focus(state);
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
  // brought into view (and so gets its container) before it takes the focus. At the ends they stop,
  // and still bring the row into view when the wheel had scrolled it away.
  e.Handled = true;
  auto container = ScrollIntoView(target);
  if (container && target != current) container->Focus(FocusState::Keyboard);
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
  if (items.empty()) {
    // Everything leaves: the old items are what was removed, as they stand.
    args.RemovedItems = std::move(selected_.items_);
    selected_.items_.clear();
    selected_.index_.clear();
    SyncContainersAndProperties();
    if (!args.RemovedItems.empty()) SelectionChanged.Invoke(SenderOf(this), args);
    return;
  }
  ItemSet next(items.begin(), items.end(), items.size());
  for (auto& old : selected_.items_)
    if (!next.count(old)) args.RemovedItems.push_back(old);
  for (auto& item : items)
    if (!selected_.Contains(item)) args.AddedItems.push_back(item);
  selected_.items_ = std::move(items);
  selected_.index_ = std::move(next);
  SyncContainersAndProperties();
  if (!args.AddedItems.empty() || !args.RemovedItems.empty()) SelectionChanged.Invoke(SenderOf(this), args);
}

void ListViewBase::ApplyAdded(std::vector<std::any> added) {
  SelectionChangedEventArgs args;
  args.OriginalSource = this;
  for (const auto& item : added) {
    selected_.items_.push_back(item);
    selected_.index_.insert(item);
  }
  args.AddedItems = std::move(added);
  SyncContainersAndProperties();
  if (!args.AddedItems.empty()) SelectionChanged.Invoke(SenderOf(this), args);
}

ItemSet ListViewBase::ListedItems() const {
  ItemSet set;
  std::size_t count = ItemCount();
  set.reserve(count);
  for (std::size_t i = 0; i < count; ++i) set.insert(ItemAt(i));
  return set;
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
  if (IsItemClickEnabled()) {
    ItemClickEventArgs args;
    args.OriginalSource = ContainerFromIndex(index).get();
    args.ClickedItem = ItemAt(index);
    ItemClick.Invoke(SenderOf(this), args);
    return;
  }
  SelectByModeAt(index);
}

void ListViewBase::TapItemAt(std::size_t index, int tapCount) {
  // Where a click opens an item, a single click only takes it (focus, and a selection where the mode
  // has one), as in every file manager; the double click opens it, once.
  if (IsItemClickEnabled() && tapCount < 2) {
    if (index < ItemCount()) SelectByModeAt(index);
    return;
  }
  ClickItemAt(index);
}

void ListViewBase::SelectByModeAt(std::size_t index) {
  auto item = ItemAt(index);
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
  auto click = [weak, raw](int tapCount) {
    auto self = std::static_pointer_cast<ListViewBase>(weak.lock());
    if (!self) return;
    int index = self->IndexFromContainer(raw);
    if (index >= 0) self->TapItemAt(static_cast<std::size_t>(index), tapCount);
  };
  container.Tapped.Add([click](const std::any&, TappedRoutedEventArgs& e) { click(e.TapCount); });
  // Enter and Space act as a double click: they open what a double click opens.
  container.KeyDown.Add([click](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Key != VirtualKey::Enter && e.Key != VirtualKey::Space) return;
    click(2);
    e.Handled = true;
  });
}

void ListViewBase::OnItemsChanged(const NotifyCollectionChangedEventArgs& change) {
  using Action = NotifyCollectionChangedAction;
  if (change.Action == Action::Reset) focusedIndex_.reset();  // new items: the keyboard starts at the top
  if (selected_.items_.empty()) return;
  if (change.Action == Action::Add) {
    // Added items take nothing from the selection; only the index of the first selected may move.
    if (change.NewStartingIndex < 0 || change.NewStartingIndex <= SelectedIndex()) SyncContainersAndProperties();
    return;
  }
  // Items that left the list leave the selection. Only selected items among those that went can
  // have left; a few are looked up one by one, many (or an unknown change) against a set of the list.
  constexpr std::size_t kFewItems = 8;
  std::vector<std::any> candidates;
  bool everything = change.Action == Action::Reset || change.Action == Action::Move;
  if (!everything)
    for (const auto& old : change.OldItems)
      if (selected_.Contains(old)) candidates.push_back(old);
  std::vector<std::any> gone;
  if (everything || candidates.size() > kFewItems) {
    auto listed = ListedItems();
    for (const auto& item : everything ? selected_.items_ : candidates)
      if (!listed.count(item)) gone.push_back(item);
  } else {
    for (const auto& item : candidates)
      if (IndexOfItem(item) < 0) gone.push_back(item);
  }
  if (gone.empty()) {
    SyncContainersAndProperties();
    return;
  }
  if (gone.size() == selected_.items_.size()) {
    ApplySelection({});
    return;
  }
  ItemSet left(gone.begin(), gone.end(), gone.size());
  std::vector<std::any> kept;
  kept.reserve(selected_.items_.size());
  for (const auto& item : selected_.items_)
    if (!left.count(item)) kept.push_back(item);
  ApplySelection(std::move(kept));
}

void ListViewBase::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ItemsControl::OnPropertyChanged(args);
  if (args.Property == ItemsSourceProperty()) focusedIndex_.reset();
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
