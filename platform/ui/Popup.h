// Shows one element (Child) above everything else while IsOpen. The child has the popup as parent but is
// not one of its visual children. A popup placed in a panel draws its child from the popup's own
// position (plus HorizontalOffset / VerticalOffset) and takes no space in the panel's layout; a popup
// without a parent opens in the window's popup layer at the window's origin. The child is measured
// without limits: give it an explicit size to cover an area.
#pragma once

#include <any>
#include <memory>

#include "platform/core/Event.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

class Popup : public FrameworkElement {
 public:
  Popup();
  ~Popup() override;

  static const DependencyProperty* IsOpenProperty();
  static const DependencyProperty* ChildProperty();
  static const DependencyProperty* IsLightDismissEnabledProperty();
  static const DependencyProperty* HorizontalOffsetProperty();
  static const DependencyProperty* VerticalOffsetProperty();

  bool IsOpen() const { return Get<bool>(IsOpenProperty()); }
  void SetIsOpen(bool value) { Set(IsOpenProperty(), value); }
  std::shared_ptr<UIElement> Child() const { return Get<std::shared_ptr<UIElement>>(ChildProperty()); }
  void SetChild(std::shared_ptr<UIElement> child) { SetValue(ChildProperty(), std::any(std::move(child))); }
  bool IsLightDismissEnabled() const { return Get<bool>(IsLightDismissEnabledProperty()); }
  void SetIsLightDismissEnabled(bool value) { Set(IsLightDismissEnabledProperty(), value); }
  double HorizontalOffset() const { return Get<double>(HorizontalOffsetProperty()); }
  void SetHorizontalOffset(double value) { Set(HorizontalOffsetProperty(), value); }
  double VerticalOffset() const { return Get<double>(VerticalOffsetProperty()); }
  void SetVerticalOffset(double value) { Set(VerticalOffsetProperty(), value); }

  /// Raised on the UI thread with the popup (as DependencyObject*) as sender.
  Event<const std::any&, const EventArgs&> Opened;
  Event<const std::any&, const EventArgs&> Closed;

 protected:
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;
  void ForEachLiveChild(const std::function<void(UIElement&)>& visit) const override;
  void ForEachInheritanceChild(const std::function<void(DependencyObject&)>& visit) const override;
  void OnEnteredTree() override;
  void OnLeftTree() override;

 private:
  friend class Window;
  void OnChildChanged(const std::shared_ptr<UIElement>& previous, const std::shared_ptr<UIElement>& next);
  void OnIsOpenChanged(bool open);
  bool inRootLayer_ = false;
  /// Keeps Window::OpenPopupCount: the window that counts this popup as open (none once it died).
  void UpdateOpenCount();
  std::weak_ptr<Window> countedIn_;
};

}  // namespace tarvolin::platform::ui
