// A row of stars the user rates with: an items control of MaxRating stars (RatingItem controls, styled
// by ItemContainerStyle, whose template draws the star) and the chosen Value, set by a tap on a star or
// by the keys while the row has the focus (Left and Right one star fewer or more, Home one star, End
// all of them). The row is one tab stop; a tap on a star gives it the focus, so the keys go on from
// there. Each star knows its number and whether it is lit (IsSet: its number is within Value), and
// moves its "CommonStates" group between "Normal" and "PointerOver" as the pointer comes and goes.
#pragma once

#include <memory>

#include "platform/ui/ItemsControl.h"

namespace tarvolin::platform::ui {

class RatingItem : public Control {
 public:
  RatingItem();
  static const DependencyProperty* NumberProperty();
  static const DependencyProperty* IsSetProperty();
  int Number() const { return Get<int>(NumberProperty()); }
  void SetNumber(int value) { Set(NumberProperty(), value); }
  bool IsSet() const { return Get<bool>(IsSetProperty()); }
  void SetIsSet(bool value) { Set(IsSetProperty(), value); }
};

class Rating : public ItemsControl {
 public:
  Rating();
  static const DependencyProperty* ValueProperty();
  static const DependencyProperty* MaxRatingProperty();
  /// 0 = not rated yet.
  int Value() const { return Get<int>(ValueProperty()); }
  void SetValue(int value) { Set(ValueProperty(), value); }
  using DependencyObject::SetValue;
  int MaxRating() const { return Get<int>(MaxRatingProperty()); }
  void SetMaxRating(int value) { Set(MaxRatingProperty(), value); }
  /// The star of number `index + 1`, once the stars exist.
  std::shared_ptr<RatingItem> Star(std::size_t index) const;

 protected:
  std::shared_ptr<Panel> DefaultItemsPanel() const override;
  bool IsItemItsOwnContainerOverride(const std::any& item) const override { return false; }
  std::shared_ptr<UIElement> GetContainerForItemOverride() const override;
  void PrepareContainerForItemOverride(UIElement& container, const std::any& item) override;
  void OnItemsChanged(const NotifyCollectionChangedEventArgs& change) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  void OnKeyDown(KeyRoutedEventArgs& args) override;

 private:
  void FillItems();
  void LightStars();
};

}  // namespace tarvolin::platform::ui
