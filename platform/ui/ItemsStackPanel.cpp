#include "platform/ui/ItemsStackPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/ItemsControl.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

Size ItemsStackPanel::MeasureOverride(Size available) {
  if (!owner_) return {};
  std::size_t count = owner_->ItemCount();
  if (count == 0) {
    owner_->ReleaseAll();
    itemHeight_ = 0;
    return {};
  }
  Size itemAvailable{available.Width, Size::Infinity};
  if (itemHeight_ <= 0) {
    auto first = owner_->Realize(0);
    first->Measure(itemAvailable);
    itemHeight_ = first->DesiredSize().Height;
  }
  // Items that take no height all fit in view: the list shows them all.
  double height = itemHeight_ > 0 ? itemHeight_ : 1;
  double offset = 0, viewport = available.Height;
  if (auto viewer = owner_->ScrollViewer()) {
    offset = viewer->VerticalOffset();
    viewport = viewer->MeasuredViewport().Height;
  }
  std::size_t first = 0, last = count;
  if (!std::isinf(viewport) && itemHeight_ > 0) {
    auto top = static_cast<std::size_t>(std::max(0.0, std::floor(offset / height)));
    auto bottom = static_cast<std::size_t>(std::max(0.0, std::ceil((offset + viewport) / height)));
    first = top > kCacheItems ? top - kCacheItems : 0;
    last = std::min(count, bottom + kCacheItems);
    first = std::min(first, last);
  }
  // The row holding the keyboard focus stays, out of view too: the wheel scrolls away from it and
  // the keys go on from it, as on every desktop, instead of the focus falling to another row.
  auto window = OwningWindow();
  auto focused = window ? window->FocusedElement() : nullptr;
  auto holdsFocus = [&focused](const UIElement* container) {
    for (auto* e = focused.get(); e; e = e->VisualParent())
      if (e == container) return true;
    return false;
  };
  std::vector<std::size_t> outside;
  for (auto& [index, container] : owner_->RealizedContainers())
    if ((index < first || index >= last) && !holdsFocus(container.get())) outside.push_back(index);
  for (auto index : outside) owner_->Release(index, owner_->ItemAt(index));
  double width = 0;
  for (std::size_t i = first; i < last; ++i) {
    auto container = owner_->Realize(i);
    container->Measure(itemAvailable);
    width = std::max(width, container->DesiredSize().Width);
  }
  return {width, static_cast<double>(count) * (itemHeight_ > 0 ? itemHeight_ : 0)};
}

Size ItemsStackPanel::ArrangeOverride(Size finalSize) {
  if (!owner_) return finalSize;
  for (auto& [index, container] : owner_->RealizedContainers())
    container->Arrange({0, static_cast<double>(index) * itemHeight_, finalSize.Width, itemHeight_});
  return finalSize;
}

}  // namespace tarvolin::platform::ui
