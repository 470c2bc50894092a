/*
 * Implements the sizing, styling and life-cycle part of an element. Layout runs in two passes:
 * MeasureCore takes the margin off the available space, applies the size limits and asks
 * MeasureOverride; ArrangeCore later uses the resulting DesiredSize to size and align the element
 * in its slot. Both take their limits from SizeLimits, so explicit, minimum and maximum sizes act
 * alike in each pass. Separately, a process-wide list records the elements that listen for
 * LayoutUpdated, guarded by a mutex because elements may be destroyed on other threads.
 */
#include "platform/ui/FrameworkElement.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/Style.h"

namespace tarvolin::platform::ui {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

/// The elements that ever added a LayoutUpdated handler, until they are destroyed.
struct LayoutListenerList {
  std::mutex mutex;
  std::vector<FrameworkElement*> elements;
};
LayoutListenerList& TheLayoutListeners() {
  static LayoutListenerList list;
  return list;
}
}  // namespace

EventToken LayoutUpdatedEvent::Add(Handler handler) {
  auto token = Event::Add(std::move(handler));
  auto& listeners = TheLayoutListeners();
  std::lock_guard lock(listeners.mutex);
  // The flag is read and written under the list's mutex and keeps an element from being listed
  // twice. It stays set when handlers are removed, so LayoutListeners checks HasHandlers as well.
  if (!owner_.listensToLayout_) {
    owner_.listensToLayout_ = true;
    listeners.elements.push_back(&owner_);
  }
  return token;
}

FrameworkElement::FrameworkElement() {
  DataContextProperty();  // registered before any element can take a parent
}

FrameworkElement::~FrameworkElement() {
  auto& listeners = TheLayoutListeners();
  std::lock_guard lock(listeners.mutex);
  if (listensToLayout_) std::erase(listeners.elements, this);
}

// Returns owning pointers, so the elements outlive the lock and handlers can run without holding
// the mutex; a handler that adds another LayoutUpdated handler would otherwise deadlock.
std::vector<std::shared_ptr<FrameworkElement>> FrameworkElement::LayoutListeners(const Window& window) {
  std::vector<std::shared_ptr<FrameworkElement>> live;
  auto& listeners = TheLayoutListeners();
  std::lock_guard lock(listeners.mutex);
  for (auto* element : listeners.elements) {
    // An element being destroyed on another thread has no owner left; it leaves the list once it may.
    auto shared = element->SharedFromThis();
    if (shared && element->OwningWindow() == &window && element->LayoutUpdated.HasHandlers())
      live.push_back(std::static_pointer_cast<FrameworkElement>(shared));
  }
  return live;
}

// NaN stands for "not set" and is tested with isnan in SizeLimits, since NaN compares unequal even
// to itself.
const DependencyProperty* FrameworkElement::WidthProperty() {
  static auto p =
      DependencyProperty::Register<double, FrameworkElement>("Width", NaN, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::HeightProperty() {
  static auto p =
      DependencyProperty::Register<double, FrameworkElement>("Height", NaN, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::MinWidthProperty() {
  static auto p = DependencyProperty::Register<double, FrameworkElement>("MinWidth", 0.0,
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::MinHeightProperty() {
  static auto p = DependencyProperty::Register<double, FrameworkElement>("MinHeight", 0.0,
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::MaxWidthProperty() {
  static auto p = DependencyProperty::Register<double, FrameworkElement>("MaxWidth", Inf,
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::MaxHeightProperty() {
  static auto p = DependencyProperty::Register<double, FrameworkElement>("MaxHeight", Inf,
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* FrameworkElement::MarginProperty() {
  static auto p = DependencyProperty::Register<Thickness, FrameworkElement>("Margin", Thickness(),
                                                                            PropertyEffects::AffectsMeasure);
  return p;
}
// Alignment affects arranging alone: MeasureCore never reads it, so a change needs no new measure.
const DependencyProperty* FrameworkElement::HorizontalAlignmentProperty() {
  static auto p = DependencyProperty::Register<ui::HorizontalAlignment, FrameworkElement>(
      "HorizontalAlignment", ui::HorizontalAlignment::Stretch, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* FrameworkElement::VerticalAlignmentProperty() {
  static auto p = DependencyProperty::Register<ui::VerticalAlignment, FrameworkElement>(
      "VerticalAlignment", ui::VerticalAlignment::Stretch, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* FrameworkElement::NameProperty() {
  static auto p = DependencyProperty::Register<std::string, FrameworkElement>("Name", std::string());
  return p;
}
const DependencyProperty* FrameworkElement::DataContextProperty() {
  static auto p = DependencyProperty::RegisterInherited<std::any, FrameworkElement>("DataContext", std::any());
  return p;
}
// A new style is applied at once in the Style layer; a null style clears what the earlier one set
// there.
const DependencyProperty* FrameworkElement::StyleProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ui::Style>, FrameworkElement>(
      "Style", std::shared_ptr<ui::Style>(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto& element = static_cast<FrameworkElement&>(d);
        element.ApplyStyleLayer(std::any_cast<std::shared_ptr<ui::Style>>(e.NewValue), ValueLayer::Style);
      });
  return p;
}
const DependencyProperty* FrameworkElement::TagProperty() {
  static auto p = DependencyProperty::Register<std::any, FrameworkElement>("Tag", std::any());
  return p;
}

std::shared_ptr<ui::Style> FrameworkElement::Style() const { return Get<std::shared_ptr<ui::Style>>(StyleProperty()); }
void FrameworkElement::SetStyle(std::shared_ptr<ui::Style> style) { SetValue(StyleProperty(), std::any(std::move(style))); }

void FrameworkElement::ApplyStyleLayer(const std::shared_ptr<ui::Style>& style, ValueLayer layer) {
  // Each layer keeps its own list of the properties it set, so replacing a style in one layer
  // leaves the other's values alone.
  auto& applied = layer == ValueLayer::Style ? styleSet_ : themeSet_;
  auto previous = std::move(applied);
  applied.clear();
  std::vector<Setter> setters = style ? style->EffectiveSetters() : std::vector<Setter>{};
  // Clears just the properties the new style no longer sets. Going from a style with Width and
  // Margin to one with Width clears Margin, while Width goes straight to its new value without
  // falling back to its default in between.
  for (auto property : previous) {
    bool stillSet = std::any_of(setters.begin(), setters.end(), [&](const Setter& s) { return s.Property == property; });
    if (!stillSet) ClearLayerValue(property, layer);
  }
  for (const auto& setter : setters) {
    if (!setter.Property) continue;
    SetLayerValue(setter.Property, layer, setter.Value);
    applied.push_back(setter.Property);
  }
}

void FrameworkElement::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  UIElement::OnPropertyChanged(args);
  if (args.Property == DataContextProperty()) DataContextChanged.Invoke(SenderOf(this), args);
}

// Elements that aren't FrameworkElements can't match, but their children are still searched. When
// a name occurs twice, the one nearer to this element wins.
std::shared_ptr<FrameworkElement> FrameworkElement::FindName(const std::string& name) {
  std::deque<UIElement*> queue{this};
  while (!queue.empty()) {
    UIElement* current = queue.front();
    queue.pop_front();
    if (auto element = dynamic_cast<FrameworkElement*>(current); element && element->Name() == name)
      return std::static_pointer_cast<FrameworkElement>(element->SharedFromThis());
    for (std::size_t i = 0; i < current->VisualChildrenCount(); ++i) queue.push_back(current->VisualChild(i).get());
  }
  return nullptr;
}

// Folds the explicit size into the limits, as minimum and maximum both equal to it. The minimum
// wins over the rest: Width 50, MinWidth 100 and MaxWidth 80 give 100 for both. The result keeps
// min <= max, which std::clamp requires in the callers.
FrameworkElement::Limits FrameworkElement::SizeLimits() const {
  Limits l{MinWidth(), MaxWidth(), MinHeight(), MaxHeight()};
  double w = Width(), h = Height();
  if (!std::isnan(w)) l.minW = l.maxW = std::clamp(w, l.minW, std::max(l.minW, l.maxW));
  if (!std::isnan(h)) l.minH = l.maxH = std::clamp(h, l.minH, std::max(l.minH, l.maxH));
  l.maxW = std::max(l.maxW, l.minW);
  l.maxH = std::max(l.maxH, l.minH);
  return l;
}

// Children are measured as if stacked on top of each other: each is offered the full space, and
// the largest width and the largest height are taken separately. Children of 100x20 and 40x60 give
// 100x60.
Size FrameworkElement::MeasureOverride(Size availableSize) {
  Size desired;
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i) {
    auto child = VisualChild(i);
    child->Measure(availableSize);
    desired.Width = std::max(desired.Width, child->DesiredSize().Width);
    desired.Height = std::max(desired.Height, child->DesiredSize().Height);
  }
  return desired;
}

Size FrameworkElement::ArrangeOverride(Size finalSize) {
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i) VisualChild(i)->Arrange({0, 0, finalSize.Width, finalSize.Height});
  return finalSize;
}

// Adds the margin back at the end, so DesiredSize includes it. With 200 available, a horizontal
// margin of 20 in total and Width 100, the inner width is 180, clamped to 100, and the desired
// width is 120.
Size FrameworkElement::MeasureCore(Size available) {
  Thickness m = Margin();
  Limits l = SizeLimits();
  Size inner{std::max(0.0, available.Width - m.Horizontal()), std::max(0.0, available.Height - m.Vertical())};
  inner.Width = std::clamp(inner.Width, l.minW, l.maxW);
  inner.Height = std::clamp(inner.Height, l.minH, l.maxH);
  Size desired = MeasureOverride(inner);
  // Clamped again because MeasureOverride may return a size outside the limits.
  desired.Width = std::clamp(desired.Width, l.minW, l.maxW);
  desired.Height = std::clamp(desired.Height, l.minH, l.maxH);
  desired.Width = std::max(0.0, desired.Width + m.Horizontal());
  desired.Height = std::max(0.0, desired.Height + m.Vertical());
  // An element never asks for more than it was offered, even when its minimum is larger. MinWidth
  // 300 in 200 available reports 200, but ArrangeCore applies the limits again and arranges it 300
  // wide.
  desired.Width = std::min(desired.Width, available.Width);
  desired.Height = std::min(desired.Height, available.Height);
  return desired;
}

Size FrameworkElement::ArrangeCore(Rect finalRect) {
  Thickness m = Margin();
  Limits l = SizeLimits();
  Size slot{std::max(0.0, finalRect.Width - m.Horizontal()), std::max(0.0, finalRect.Height - m.Vertical())};
  // DesiredSize includes the margin that MeasureCore added, so it is taken off again to compare
  // with the slot.
  Size desired{std::max(0.0, DesiredSize().Width - m.Horizontal()), std::max(0.0, DesiredSize().Height - m.Vertical())};
  auto hAlign = HorizontalAlignment();
  auto vAlign = VerticalAlignment();
  // Stretch takes the whole slot; the other alignments take the desired size, cut to the slot. The
  // limits come after this and can make the element smaller or larger than the slot.
  Size size{hAlign == ui::HorizontalAlignment::Stretch ? slot.Width : std::min(desired.Width, slot.Width),
            vAlign == ui::VerticalAlignment::Stretch ? slot.Height : std::min(desired.Height, slot.Height)};
  size.Width = std::clamp(size.Width, l.minW, l.maxW);
  size.Height = std::clamp(size.Height, l.minH, l.maxH);
  Size arranged = ArrangeOverride(size);
  arranged.Width = std::clamp(arranged.Width, l.minW, l.maxW);
  arranged.Height = std::clamp(arranged.Height, l.minH, l.maxH);
  // An element smaller than a stretching slot (an explicit size) is centred, as with Center.
  double x = 0, y = 0;
  // With a slot 180 wide and an element 100 wide, Left gives 0, Right 80, and Center or Stretch
  // 40.
  switch (hAlign) {
    case ui::HorizontalAlignment::Left: break;
    case ui::HorizontalAlignment::Right: x = slot.Width - arranged.Width; break;
    default: x = (slot.Width - arranged.Width) / 2; break;
  }
  switch (vAlign) {
    case ui::VerticalAlignment::Top: break;
    case ui::VerticalAlignment::Bottom: y = slot.Height - arranged.Height; break;
    default: y = (slot.Height - arranged.Height) / 2; break;
  }
  // An element larger than its slot would get a negative x or y; max keeps it at the slot's left
  // or top edge, so it overflows to the right or bottom.
  SetLayoutOffset({finalRect.X + m.Left + std::max(0.0, x), finalRect.Y + m.Top + std::max(0.0, y)});
  return arranged;
}

void FrameworkElement::OnLeftTree() {
  // Raises Unloaded just for an element that had raised Loaded, so the two events come in pairs.
  // The flag changes first, so handlers see IsLoaded() as false.
  if (!loaded_) return;
  loaded_ = false;
  RoutedEventArgs args(this);
  Unloaded.Invoke(SenderOf(this), args);
}

void FrameworkElement::RaiseLoaded() {
  // Repeated calls have no effect until the element has left the tree, and an element that is no
  // longer live is skipped.
  if (loaded_ || !IsLive()) return;
  loaded_ = true;
  RoutedEventArgs args(this);
  Loaded.Invoke(SenderOf(this), args);
}

void FrameworkElement::RaiseSizeChanged(Size previous, Size next) {
  SizeChangedEventArgs args(this, previous, next);
  SizeChanged.Invoke(SenderOf(this), args);
}

// Unlike the other events here, this one passes an empty sender.
void FrameworkElement::RaiseLayoutUpdated() { LayoutUpdated.Invoke(std::any(), EventArgs::Empty()); }

}  // namespace tarvolin::platform::ui
