// A light-dismissable panel shown next to an element (ShowAt) in the window's popup layer, its content
// inside a FlyoutPresenter. An element may carry one as its attached flyout, shown with
// ShowAttachedFlyout. Opening, Opened and Closed follow its life; a tap outside it or Hide closes it.
#pragma once

#include <any>
#include <memory>

#include "platform/core/Event.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Popup.h"

namespace tarvolin::platform::ui {

/// The control that hosts a flyout's content; its parent is the flyout's popup.
class FlyoutPresenter : public ContentControl {};

class Flyout : public DependencyObject {
 public:
  Flyout();
  static const DependencyProperty* ContentProperty();
  static const DependencyProperty* FlyoutPresenterStyleProperty();
  static const DependencyProperty* AttachedFlyoutProperty();

  std::shared_ptr<UIElement> Content() const { return Get<std::shared_ptr<UIElement>>(ContentProperty()); }
  void SetContent(std::shared_ptr<UIElement> content) { SetValue(ContentProperty(), std::any(std::move(content))); }
  std::shared_ptr<ui::Style> FlyoutPresenterStyle() const { return Get<std::shared_ptr<ui::Style>>(FlyoutPresenterStyleProperty()); }
  void SetFlyoutPresenterStyle(std::shared_ptr<ui::Style> style) { SetValue(FlyoutPresenterStyleProperty(), std::any(std::move(style))); }

  /// Shows the flyout below `placementTarget` (at the window's origin when it is not laid out).
  void ShowAt(const std::shared_ptr<FrameworkElement>& placementTarget);
  void Hide();
  bool IsOpen() const { return popup_->IsOpen(); }
  std::shared_ptr<ui::Popup> Popup() const { return popup_; }
  std::shared_ptr<FrameworkElement> Target() const { return target_.lock(); }

  static std::shared_ptr<Flyout> GetAttachedFlyout(const FrameworkElement& element) {
    return element.Get<std::shared_ptr<Flyout>>(AttachedFlyoutProperty());
  }
  static void SetAttachedFlyout(FrameworkElement& element, std::shared_ptr<Flyout> flyout) {
    element.SetValue(AttachedFlyoutProperty(), std::any(std::move(flyout)));
  }
  /// Shows the flyout attached to `element`; nothing when it has none.
  static void ShowAttachedFlyout(const std::shared_ptr<FrameworkElement>& element);

  /// Raised on the UI thread with the flyout (as DependencyObject*) as sender.
  Event<const std::any&, const EventArgs&> Opening;
  Event<const std::any&, const EventArgs&> Opened;
  Event<const std::any&, const EventArgs&> Closed;

 private:
  std::shared_ptr<ui::Popup> popup_;
  std::shared_ptr<FlyoutPresenter> presenter_;
  std::weak_ptr<FrameworkElement> target_;
};

}  // namespace tarvolin::platform::ui
