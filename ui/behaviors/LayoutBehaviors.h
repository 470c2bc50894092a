// The small behaviors of the pages: a text box's text mirrored on every keystroke, visibility by two
// conditions, a storyboard started on load, wrap-grid items sized to fill a row, a flyout closed by a
// tap inside it, and an element's actual size mirrored into bindable attached properties.
#pragma once

#include <string>

#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBox.h"
#include "ui/behaviors/Behavior.h"

namespace tarvolin::ui {

/// ActualText follows the text box's Text on every change, and the box follows ActualText.
class TextBoxBehavior : public TypedBehavior<platform::ui::TextBox> {
 public:
  static const platform::ui::DependencyProperty* ActualTextProperty();
  ~TextBoxBehavior() override;
  std::string ActualText() const { return Get<std::string>(ActualTextProperty()); }
  void SetActualText(std::string value) { SetValue(ActualTextProperty(), std::any(std::move(value))); }
  void SetText(const std::string& text);

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

/// The element is visible only while MainVisible and FeaturedVisible are both true.
class MultipleVisibilityBehavior : public TypedBehavior<platform::ui::FrameworkElement> {
 public:
  static const platform::ui::DependencyProperty* MainVisibleProperty();
  static const platform::ui::DependencyProperty* FeaturedVisibleProperty();
  ~MultipleVisibilityBehavior() override;
  bool MainVisible() const { return Get<bool>(MainVisibleProperty()); }
  void SetMainVisible(bool value) { Set(MainVisibleProperty(), value); }
  bool FeaturedVisible() const { return Get<bool>(FeaturedVisibleProperty()); }
  void SetFeaturedVisible(bool value) { Set(FeaturedVisibleProperty(), value); }
  void UpdateVisibility();

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

/// Begins the storyboard kept under Animation in the element's own resources when the element loads.
class StartStoryboardBehavior : public TypedBehavior<platform::ui::FrameworkElement> {
 public:
  static const platform::ui::DependencyProperty* AnimationProperty();
  ~StartStoryboardBehavior() override;
  std::string Animation() const { return Get<std::string>(AnimationProperty()); }
  void SetAnimation(std::string value) { SetValue(AnimationProperty(), std::any(std::move(value))); }

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

/// Sizes the panel's items so that RowsCount of them fill its width (on load and when RowsCount
/// changes; a count of zero or less does nothing).
class ItemsWrapGridBehavior : public TypedBehavior<platform::ui::ItemsWrapGrid> {
 public:
  static const platform::ui::DependencyProperty* RowsCountProperty();
  ~ItemsWrapGridBehavior() override;
  int RowsCount() const { return Get<int>(RowsCountProperty()); }
  void SetRowsCount(int value) { Set(RowsCountProperty(), value); }
  void ChangeItemSize();

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

/// A tap on the panel inside a flyout closes the flyout's popup.
class RecentFlyoutHidingBehavior : public TypedBehavior<platform::ui::StackPanel> {
 public:
  ~RecentFlyoutHidingBehavior() override;

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

/// Attached properties: ActualSize true mirrors the element's actual width and height into
/// ActualWidth and ActualHeight after every size change.
class ActualSizeBehavior {
 public:
  static const platform::ui::DependencyProperty* ActualSizeProperty();
  static const platform::ui::DependencyProperty* ActualWidthProperty();
  static const platform::ui::DependencyProperty* ActualHeightProperty();
  static bool GetActualSize(platform::ui::DependencyObject& obj) {
    return obj.Get<bool>(ActualSizeProperty());
  }
  static void SetActualSize(platform::ui::DependencyObject& obj, bool value) {
    obj.Set(ActualSizeProperty(), value);
  }
  static double GetActualWidth(platform::ui::DependencyObject& obj) {
    return obj.Get<double>(ActualWidthProperty());
  }
  static void SetActualWidth(platform::ui::DependencyObject& obj, double value) {
    obj.Set(ActualWidthProperty(), value);
  }
  static double GetActualHeight(platform::ui::DependencyObject& obj) {
    return obj.Get<double>(ActualHeightProperty());
  }
  static void SetActualHeight(platform::ui::DependencyObject& obj, double value) {
    obj.Set(ActualHeightProperty(), value);
  }
};

}  // namespace tarvolin::ui
