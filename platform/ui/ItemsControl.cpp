/*
 * Keeps a visual container for each realized item, in step with a list that may change.
 * containers_ maps item indexes to containers, and its keys must match the positions in Source(),
 * which is ItemsSource or else the control's own items. BuildPanel creates the panel on first
 * need; Realize and Release then add and remove containers in both the map and the panel. A list
 * change reaches OnSourceChanged, which touches just the affected entries, while Regenerate starts
 * over when positions are unknown or the source, template or style changes. With a virtualizing
 * panel, items have no container until Realize is called for them.
 */
#include "platform/ui/ItemsControl.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/ui/ContentPresenter.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ItemsStackPanel.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"

namespace tarvolin::platform::ui {

ItemsControl::ItemsControl() : items_(std::make_shared<ObservableCollection<std::any>>()) {
  // While an ItemsSource is set, containers_ describes that list, so changes to the own items must
  // not touch it.
  items_->CollectionChanged().Add([this](const std::any&, const NotifyCollectionChangedEventArgs& change) {
    // The own items belong to this control alone: it outlives them.
    if (!ItemsSource()) OnSourceChanged(change);
  });
}

ItemsControl::~ItemsControl() {
  if (unwatch_) unwatch_();
}

const DependencyProperty* ItemsControl::ItemsSourceProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<IBindableVector>, ItemsControl>(
      "ItemsSource", std::shared_ptr<IBindableVector>());
  return p;
}
const DependencyProperty* ItemsControl::ItemTemplateProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<DataTemplate>, ItemsControl>(
      "ItemTemplate", std::shared_ptr<DataTemplate>());
  return p;
}
const DependencyProperty* ItemsControl::ItemTemplateSelectorProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<DataTemplateSelector>, ItemsControl>(
      "ItemTemplateSelector", std::shared_ptr<DataTemplateSelector>());
  return p;
}
const DependencyProperty* ItemsControl::ItemContainerStyleProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ui::Style>, ItemsControl>("ItemContainerStyle",
                                                                                       std::shared_ptr<ui::Style>());
  return p;
}
const DependencyProperty* ItemsControl::ItemsPanelProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ItemsPanelTemplate>, ItemsControl>(
      "ItemsPanel", std::shared_ptr<ItemsPanelTemplate>());
  return p;
}

// The returned reference doesn't own the list: it counts on the property or items_ to keep it
// alive, so it must not be kept across a change of ItemsSource.
IBindableVector& ItemsControl::Source() const {
  if (auto source = ItemsSource()) return *source;
  return *items_;
}

std::size_t ItemsControl::ItemCount() const { return Source().Size(); }
std::any ItemsControl::ItemAt(std::size_t index) const {
  auto& source = Source();
  if (index >= source.Size()) throw ArgumentOutOfRangeException("index");
  return source.GetAt(index);
}
int ItemsControl::IndexOfItem(const std::any& item) const { return Source().IndexOf(item); }

std::shared_ptr<UIElement> ItemsControl::ContainerFromIndex(std::size_t index) const {
  auto found = containers_.find(index);
  return found == containers_.end() ? nullptr : found->second;
}
std::shared_ptr<UIElement> ItemsControl::ContainerFromItem(const std::any& item) const {
  int index = IndexOfItem(item);
  return index < 0 ? nullptr : ContainerFromIndex(static_cast<std::size_t>(index));
}
int ItemsControl::IndexFromContainer(const UIElement* container) const {
  for (auto& [index, c] : containers_)
    if (c.get() == container) return static_cast<int>(index);
  return -1;
}
std::any ItemsControl::ItemFromContainer(const UIElement* container) const {
  int index = IndexFromContainer(container);
  return index < 0 ? std::any() : ItemAt(static_cast<std::size_t>(index));
}

// Climbs from an element inside an item's content to the direct child of this panel, which is the
// item's container. Containers of a nested items control are passed on the way up, as their parent
// is another panel. Gives -1 when the climb reaches this control or the top first.
int ItemsControl::IndexFromElement(const UIElement* element) const {
  for (auto* e = element; e && e != this; e = e->VisualParent())
    if (e->VisualParent() == panel_.get()) return IndexFromContainer(e);
  return -1;
}

std::shared_ptr<UIElement> ItemsControl::ScrollIntoView(std::size_t index) {
  if (index >= ItemCount()) return nullptr;
  BuildPanel();
  // Moves the viewport by arithmetic first, so that the layout that follows can create the
  // container of a far item in a virtualizing panel; BringIntoView below needs that container.
  ScrollRowIntoView(index);
  UpdateLayout();
  auto container = ContainerFromIndex(index);
  if (!container) {
    // Not laid out yet (a control that was never measured): make it now.
    container = Realize(index);
    UpdateLayout();
  }
  if (scrollViewer_ && container) scrollViewer_->BringIntoView(*container);
  return container;
}

// Needs a virtualizing stack whose row height is known and returns false otherwise; true doesn't
// mean that it scrolled. With rows of 20 and a viewport of 200 at offset 0, index 30 has its top
// at 600 and 620 > 200, so the offset becomes 420, just enough to show the row at the bottom.
bool ItemsControl::ScrollRowIntoView(std::size_t index) {
  auto stack = std::dynamic_pointer_cast<ItemsStackPanel>(panel_);
  if (!scrollViewer_ || !stack || !Virtualizing() || stack->ItemHeight() <= 0) return false;
  // Rows all have the first row's height: where the item lies is known without its container.
  double height = stack->ItemHeight();
  double top = static_cast<double>(index) * height;
  double offset = scrollViewer_->VerticalOffset();
  double viewport = scrollViewer_->ViewportHeight();
  if (top < offset) scrollViewer_->ChangeView(std::nullopt, top);
  else if (top + height > offset + viewport) scrollViewer_->ChangeView(std::nullopt, top + height - viewport);
  return true;
}

std::size_t ItemsControl::ItemsPerPage() const {
  double viewport = scrollViewer_ ? scrollViewer_->ViewportHeight() : RenderSize().Height;
  double height = 0;
  if (auto stack = std::dynamic_pointer_cast<ItemsStackPanel>(panel_)) height = stack->ItemHeight();
  if (height <= 0 && !containers_.empty()) height = containers_.begin()->second->RenderSize().Height;
  if (height <= 0 || viewport <= 0) return 1;
  return std::max<std::size_t>(1, static_cast<std::size_t>(viewport / height));
}

std::shared_ptr<Panel> ItemsControl::DefaultItemsPanel() const { return std::make_shared<StackPanel>(); }

bool ItemsControl::IsItemItsOwnContainerOverride(const std::any& item) const {
  return std::dynamic_pointer_cast<UIElement>(detail::AsDependencyObject(item)) != nullptr;
}

std::shared_ptr<UIElement> ItemsControl::GetContainerForItemOverride() const { return std::make_shared<ContentPresenter>(); }

void ItemsControl::PrepareContainerForItemOverride(UIElement& container, const std::any& item) {
  auto templ = ItemTemplate();
  if (auto selector = ItemTemplateSelector()) templ = selector->SelectTemplate(item, &container);
  if (auto style = ItemContainerStyle())
    if (auto element = dynamic_cast<FrameworkElement*>(&container)) element->SetStyle(style);
  if (auto presenter = dynamic_cast<ContentPresenter*>(&container)) {
    presenter->SetDataContext(item);
    presenter->SetContentAndTemplate(item, templ);
  } else if (auto control = dynamic_cast<ContentControl*>(&container)) {
    control->SetDataContext(item);
    control->SetContentAndTemplate(item, templ);
  }
}

void ItemsControl::BuildPanel() {
  if (built_) return;
  // Set before the work below because Regenerate, called at the end, would otherwise call
  // BuildPanel again.
  built_ = true;
  auto templ = ItemsPanel();
  panel_ = templ ? templ->LoadContent() : nullptr;
  if (!panel_) panel_ = DefaultItemsPanel();
  if (auto stack = std::dynamic_pointer_cast<ItemsStackPanel>(panel_)) stack->owner_ = this;
  if (UsesScrollViewer()) {
    scrollViewer_ = std::make_shared<ui::ScrollViewer>();
    scrollViewer_->SetIsTabStop(false);  // the keyboard goes to the items, not to their scroller
    scrollViewer_->SetContent(std::static_pointer_cast<UIElement>(panel_));
    InsertVisualChild(0, scrollViewer_);
  } else {
    InsertVisualChild(0, panel_);
  }
  Regenerate();
}

Size ItemsControl::MeasureOverride(Size availableSize) {
  BuildPanel();
  return Control::MeasureOverride(availableSize);
}

bool ItemsControl::Virtualizing() const { return panel_ && panel_->IsVirtualizing(); }

// Repeated calls for one index give the same container. The index must be below the source's size,
// as it isn't checked here. An item that is its own container skips preparation but still goes
// through ClearContainerForItemOverride when released.
std::shared_ptr<UIElement> ItemsControl::Realize(std::size_t index) {
  if (auto found = containers_.find(index); found != containers_.end()) return found->second;
  auto item = Source().GetAt(index);
  std::shared_ptr<UIElement> container;
  if (IsItemItsOwnContainerOverride(item)) {
    container = std::dynamic_pointer_cast<UIElement>(detail::AsDependencyObject(item));
  } else {
    container = GetContainerForItemOverride();
    PrepareContainerForItemOverride(*container, item);
  }
  containers_.emplace(index, container);
  // A plain panel holds every container in item order; a virtualizing one places them itself.
  if (Virtualizing())
    panel_->Children().Append(container);
  else
    panel_->Children().InsertAt(std::min(index, panel_->Children().Size()), container);
  return container;
}

// The caller passes the item because after a removal the list no longer holds it at this index. An
// item without a container, as in a virtualizing panel, needs no work.
void ItemsControl::Release(std::size_t index, const std::any& item) {
  auto found = containers_.find(index);
  if (found == containers_.end()) return;
  auto container = std::move(found->second);
  containers_.erase(found);
  ClearContainerForItemOverride(*container, item);
  panel_->Children().Remove(container.get());
}

void ItemsControl::ReleaseAll() {
  auto containers = std::move(containers_);
  containers_.clear();
  auto& source = Source();
  for (auto& [index, container] : containers)
    ClearContainerForItemOverride(*container, index < source.Size() ? source.GetAt(index) : std::any());
  if (panel_) panel_->Children().Clear();
}

// Renumbers the entries from `from` on. They are all taken out before any goes back, since moving
// 2 to 3 while 3 is still present would lose a container: emplace doesn't replace a key. For a
// negative delta the indexes being closed up must have been released already.
void ItemsControl::ShiftContainers(std::size_t from, std::ptrdiff_t delta) {
  if (delta == 0) return;
  std::vector<std::pair<std::size_t, std::shared_ptr<UIElement>>> moved;
  for (auto it = containers_.lower_bound(from); it != containers_.end();) {
    moved.emplace_back(it->first, std::move(it->second));
    it = containers_.erase(it);
  }
  for (auto& [index, container] : moved)
    containers_.emplace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index) + delta),
                        std::move(container));
}

void ItemsControl::Regenerate() {
  if (!built_) {
    BuildPanel();
    return;
  }
  ReleaseAll();
  // New items or a new template may give another row height; until one is known, ScrollRowIntoView
  // returns false.
  if (auto stack = std::dynamic_pointer_cast<ItemsStackPanel>(panel_)) stack->itemHeight_ = 0;
  if (!Virtualizing()) {
    auto count = Source().Size();
    for (std::size_t i = 0; i < count; ++i) Realize(i);
  }
  panel_->InvalidateMeasure();
  OnItemsChanged(NotifyCollectionChangedEventArgs(NotifyCollectionChangedAction::Reset));
}

void ItemsControl::OnSourceChanged(const NotifyCollectionChangedEventArgs& change) {
  // The list has already changed, so building the panel now reads the new state and the change
  // needs no second handling.
  if (!built_) {
    BuildPanel();
    return;
  }
  using Action = NotifyCollectionChangedAction;
  // Removing 2 items at 3 releases 3 and 4, then shifts the entries from 5 on by -2, so 5 becomes
  // 3.
  auto removeAt = [this](std::size_t index, const std::vector<std::any>& oldItems) {
    for (std::size_t i = 0; i < oldItems.size(); ++i) Release(index + i, oldItems[i]);
    ShiftContainers(index + oldItems.size(), -static_cast<std::ptrdiff_t>(oldItems.size()));
  };
  auto insertAt = [this](std::size_t index, std::size_t count) {
    // Room comes first: otherwise Realize would find the old container under this index and return
    // it for the new item.
    ShiftContainers(index, static_cast<std::ptrdiff_t>(count));
    if (!Virtualizing())
      for (std::size_t i = 0; i < count; ++i) Realize(index + i);
  };
  switch (change.Action) {
    case Action::Add:
      // A negative index gives no position to work from. Regenerate invalidates the measure and
      // calls OnItemsChanged itself, hence the return past the end of this method.
      if (change.NewStartingIndex < 0) return Regenerate();
      insertAt(static_cast<std::size_t>(change.NewStartingIndex), change.NewItems.size());
      break;
    case Action::Remove:
      if (change.OldStartingIndex < 0) return Regenerate();
      removeAt(static_cast<std::size_t>(change.OldStartingIndex), change.OldItems);
      break;
    case Action::Replace:
    case Action::Move:
      if (change.OldStartingIndex < 0 || change.NewStartingIndex < 0) return Regenerate();
      // The new index counts after the removal: moving B from 1 to 3 in A B C D leaves A C D, and
      // inserting at 3 gives A C D B. The container is released rather than carried to the new
      // index.
      removeAt(static_cast<std::size_t>(change.OldStartingIndex), change.OldItems);
      insertAt(static_cast<std::size_t>(change.NewStartingIndex), change.NewItems.size());
      break;
    case Action::Reset:
      return Regenerate();
  }
  panel_->InvalidateMeasure();
  OnItemsChanged(change);
}

void ItemsControl::WatchSource() {
  if (unwatch_) std::exchange(unwatch_, {})();
  auto source = ItemsSource();
  if (auto notifying = std::dynamic_pointer_cast<INotifyCollectionChanged>(source)) {
    // Control and source hold each other weakly: the handler doesn't keep the control alive, and
    // unwatch_ doesn't keep the source.
    std::weak_ptr<DependencyObject> weak = SharedFromThis();
    auto token = notifying->CollectionChanged().Add(
        [weak](const std::any&, const NotifyCollectionChangedEventArgs& change) {
          if (auto self = std::static_pointer_cast<ItemsControl>(weak.lock())) self->OnSourceChanged(change);
        });
    std::weak_ptr<INotifyCollectionChanged> weakSource = notifying;
    unwatch_ = [weakSource, token] {
      if (auto s = weakSource.lock()) s->CollectionChanged().Remove(token);
    };
  }
}

void ItemsControl::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  Control::OnPropertyChanged(args);
  if (args.Property == ItemsSourceProperty()) {
    // The containers of the old items are cleared with the old items.
    if (built_) {
      // Source() already returns the new list here, so ReleaseAll would pair old containers with
      // new items; the old list comes from the event instead, and null there means the own items
      // were shown.
      auto old = std::any_cast<std::shared_ptr<IBindableVector>>(args.OldValue);
      auto containers = std::move(containers_);
      containers_.clear();
      IBindableVector& previous = old ? *old : static_cast<IBindableVector&>(*items_);
      for (auto& [index, container] : containers)
        ClearContainerForItemOverride(*container,
                                      index < previous.Size() ? previous.GetAt(index) : std::any());
      panel_->Children().Clear();
    }
    WatchSource();
    Regenerate();
  } else if (args.Property == ItemTemplateProperty() || args.Property == ItemTemplateSelectorProperty() ||
             args.Property == ItemContainerStyleProperty()) {
    // Before the panel is built there is nothing to redo: these properties are read when a
    // container is prepared.
    if (built_) Regenerate();
  } else if (args.Property == ItemsPanelProperty() && built_) {
    // The order matters: containers are released while panel_ still exists, then the root is taken
    // out of the tree and the panel out of its scroller. Clearing built_ lets BuildPanel run again
    // with the new template.
    ReleaseAll();
    RemoveVisualChild(scrollViewer_ ? static_cast<UIElement*>(scrollViewer_.get()) : panel_.get());
    if (scrollViewer_) scrollViewer_->SetContent(std::any());
    panel_.reset();
    scrollViewer_.reset();
    built_ = false;
    BuildPanel();
  }
}

}  // namespace tarvolin::platform::ui
