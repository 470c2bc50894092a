/*
 * Keeps the integers 1 to MaxRating as items and turns each into a star numbered by its item. Taps
 * and keys end in a write of Value, whose change notification relights the stars, while a change
 * of MaxRating rebuilds the items. A star is lit both when its container is prepared and in the
 * pass over existing containers, so the two comparisons with Value must agree.
 */
#include "platform/ui/Rating.h"

#include <algorithm>

#include "platform/ui/InputEventArgs.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/VisualStateManager.h"

namespace tarvolin::platform::ui {

const DependencyProperty* RatingItem::NumberProperty() {
  static auto p = DependencyProperty::Register<int, RatingItem>("Number", 0);
  return p;
}
const DependencyProperty* RatingItem::IsSetProperty() {
  static auto p = DependencyProperty::Register<bool, RatingItem>("IsSet", false, PropertyEffects::AffectsRender);
  return p;
}

RatingItem::RatingItem() {
  SetIsTabStop(false);  // the row is the tab stop; its keys move between the stars
  PointerEntered.Add([this](const std::any&, PointerRoutedEventArgs&) { VisualStateManager::GoToState(*this, "PointerOver", true); });
  PointerExited.Add([this](const std::any&, PointerRoutedEventArgs&) { VisualStateManager::GoToState(*this, "Normal", true); });
  Tapped.Add([this](const std::any&, TappedRoutedEventArgs& args) {
    // Climbs to the nearest Rating above the star. With none there, the tap stays unhandled and
    // goes on up the route.
    for (auto parent = VisualParent(); parent; parent = parent->VisualParent()) {
      if (auto rating = dynamic_cast<Rating*>(parent)) {
        rating->SetValue(Number());
        rating->Focus(FocusState::Pointer);
        args.Handled = true;
        return;
      }
    }
  });
}

const DependencyProperty* Rating::ValueProperty() {
  static auto p = DependencyProperty::Register<int, Rating>("Value", 0);
  return p;
}
const DependencyProperty* Rating::MaxRatingProperty() {
  static auto p = DependencyProperty::Register<int, Rating>("MaxRating", 5);
  return p;
}

// The default MaxRating is not a change that would trigger a fill, so the first stars are added
// here.
Rating::Rating() { FillItems(); }

std::shared_ptr<RatingItem> Rating::Star(std::size_t index) const {
  return std::dynamic_pointer_cast<RatingItem>(ContainerFromIndex(index));
}

std::shared_ptr<Panel> Rating::DefaultItemsPanel() const {
  auto panel = std::make_shared<StackPanel>();
  panel->SetOrientation(Orientation::Horizontal);
  return panel;
}

std::shared_ptr<UIElement> Rating::GetContainerForItemOverride() const { return std::make_shared<RatingItem>(); }

void Rating::PrepareContainerForItemOverride(UIElement& container, const std::any& item) {
  ItemsControl::PrepareContainerForItemOverride(container, item);
  if (auto star = dynamic_cast<RatingItem*>(&container)) {
    // The number goes in first because the next line reads it back. The cast throws for an item
    // that is not an int, so Items may hold nothing but the numbers FillItems appends.
    star->SetNumber(std::any_cast<int>(item));
    star->SetIsSet(star->Number() <= Value());
  }
}

void Rating::OnItemsChanged(const NotifyCollectionChangedEventArgs&) { LightStars(); }

void Rating::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ItemsControl::OnPropertyChanged(args);
  if (args.Property == MaxRatingProperty())
    FillItems();
  else if (args.Property == ValueProperty())
    LightStars();
}

void Rating::OnKeyDown(KeyRoutedEventArgs& args) {
  if (!IsEnabled() || MaxRating() < 1) return;
  int value = Value();
  switch (args.Key) {
    case VirtualKey::Left:
      // Returning here leaves Handled false, so a Left at 0 or 1 passes on to other handlers; a
      // Right at the last star is consumed although nothing changes.
      if (value <= 1) return;  // no star is unset by the keys: at least one stays chosen
      value -= 1;
      break;
    case VirtualKey::Right: value = std::min(value + 1, MaxRating()); break;
    case VirtualKey::Home: value = 1; break;
    case VirtualKey::End: value = MaxRating(); break;
    default: return;
  }
  if (value != Value()) SetValue(value);
  args.Handled = true;
}

void Rating::FillItems() {
  Items().Clear();
  for (int number = 1; number <= MaxRating(); ++number) Items().Append(std::any(number));
}

void Rating::LightStars() {
  // Containers that do not exist yet are skipped; they get their state when prepared. With Value
  // 3, stars 1 to 3 are lit and the rest unlit.
  for (std::size_t i = 0; i < ItemsControl::ItemCount(); ++i)
    if (auto star = Star(i)) star->SetIsSet(star->Number() <= Value());
}

}  // namespace tarvolin::platform::ui
