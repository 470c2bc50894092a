#include "platform/ui/ItemsControl.h"

#include "platform/ui/ContentPresenter.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"

namespace tarvolin::platform::ui {

ItemsControl::ItemsControl() : items_(std::make_shared<ObservableCollection<std::any>>()) {
  items_->CollectionChanged().Add([this](const std::any&, const NotifyCollectionChangedEventArgs&) {
    if (!ItemsSource()) Regenerate();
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

std::size_t ItemsControl::ItemCount() const { return shownItems_.size(); }
std::any ItemsControl::ItemAt(std::size_t index) const { return shownItems_.at(index); }
int ItemsControl::IndexOfItem(const std::any& item) const {
  for (std::size_t i = 0; i < shownItems_.size(); ++i)
    if (detail::AnyEquals(shownItems_[i], item)) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<UIElement> ItemsControl::ContainerFromIndex(std::size_t index) const {
  return index < containers_.size() ? containers_[index] : nullptr;
}
std::shared_ptr<UIElement> ItemsControl::ContainerFromItem(const std::any& item) const {
  int index = IndexOfItem(item);
  return index < 0 ? nullptr : containers_[static_cast<std::size_t>(index)];
}
int ItemsControl::IndexFromContainer(const UIElement* container) const {
  for (std::size_t i = 0; i < containers_.size(); ++i)
    if (containers_[i].get() == container) return static_cast<int>(i);
  return -1;
}
std::any ItemsControl::ItemFromContainer(const UIElement* container) const {
  int index = IndexFromContainer(container);
  return index < 0 ? std::any() : shownItems_[static_cast<std::size_t>(index)];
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
    presenter->SetContentTemplate(templ);
    presenter->SetContent(item);
  } else if (auto control = dynamic_cast<ContentControl*>(&container)) {
    control->SetDataContext(item);
    control->SetContentTemplate(templ);
    control->SetContent(item);
  }
}

void ItemsControl::BuildPanel() {
  if (built_) return;
  built_ = true;
  auto templ = ItemsPanel();
  panel_ = templ ? templ->LoadContent() : nullptr;
  if (!panel_) panel_ = DefaultItemsPanel();
  if (UsesScrollViewer()) {
    scrollViewer_ = std::make_shared<ui::ScrollViewer>();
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

void ItemsControl::Regenerate() {
  if (!built_) BuildPanel();
  for (std::size_t i = 0; i < containers_.size(); ++i) ClearContainerForItemOverride(*containers_[i], shownItems_[i]);
  panel_->Children().Clear();
  containers_.clear();
  shownItems_.clear();
  if (auto source = ItemsSource()) {
    for (std::size_t i = 0; i < source->Size(); ++i) shownItems_.push_back(source->GetAt(i));
  } else {
    for (auto& item : items_->Items()) shownItems_.push_back(item);
  }
  for (auto& item : shownItems_) {
    std::shared_ptr<UIElement> container;
    if (IsItemItsOwnContainerOverride(item)) {
      container = std::dynamic_pointer_cast<UIElement>(detail::AsDependencyObject(item));
    } else {
      container = GetContainerForItemOverride();
      PrepareContainerForItemOverride(*container, item);
    }
    containers_.push_back(container);
    panel_->Children().Append(container);
  }
  OnItemsChanged();
}

void ItemsControl::WatchSource() {
  if (unwatch_) std::exchange(unwatch_, {})();
  auto source = ItemsSource();
  if (auto notifying = std::dynamic_pointer_cast<INotifyCollectionChanged>(source)) {
    std::weak_ptr<DependencyObject> weak = SharedFromThis();
    auto token = notifying->CollectionChanged().Add([this, weak](const std::any&, const NotifyCollectionChangedEventArgs&) {
      if (weak.lock()) Regenerate();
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
    WatchSource();
    Regenerate();
  } else if (args.Property == ItemTemplateProperty() || args.Property == ItemTemplateSelectorProperty() ||
             args.Property == ItemContainerStyleProperty()) {
    if (built_) Regenerate();
  } else if (args.Property == ItemsPanelProperty() && built_) {
    RemoveVisualChild(scrollViewer_ ? static_cast<UIElement*>(scrollViewer_.get()) : panel_.get());
    if (scrollViewer_) scrollViewer_->SetContent(std::any());
    panel_->Children().Clear();
    panel_.reset();
    scrollViewer_.reset();
    built_ = false;
    BuildPanel();
  }
}

}  // namespace tarvolin::platform::ui
