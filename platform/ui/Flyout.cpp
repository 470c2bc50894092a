/*
 * Wraps a light-dismissing popup whose child is a presenter; content and style set on the flyout
 * are passed on to that presenter through property-changed callbacks. ShowAt remembers the target,
 * raises Opening, places the popup and opens it. Opened and Closed are relayed from the popup, so
 * they follow its state whether Hide or a tap outside closed it.
 */
#include "platform/ui/Flyout.h"

#include "platform/ui/Style.h"

namespace tarvolin::platform::ui {

Flyout::Flyout() : popup_(std::make_shared<ui::Popup>()), presenter_(std::make_shared<FlyoutPresenter>()) {
  popup_->SetIsLightDismissEnabled(true);
  popup_->SetChild(presenter_);
  popup_->Opened.Add([this](const std::any&, const EventArgs&) { Opened.Invoke(SenderOf(this), EventArgs::Empty()); });
  popup_->Closed.Add([this](const std::any&, const EventArgs&) { Closed.Invoke(SenderOf(this), EventArgs::Empty()); });
}

// The callback's any_cast needs exactly std::shared_ptr<UIElement>, which is why SetContent wraps
// the pointer in that type.
const DependencyProperty* Flyout::ContentProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<UIElement>, Flyout>(
      "Content", std::shared_ptr<UIElement>(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<Flyout&>(d).presenter_->SetContent(std::any_cast<std::shared_ptr<UIElement>>(e.NewValue));
      });
  return p;
}
const DependencyProperty* Flyout::FlyoutPresenterStyleProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ui::Style>, Flyout>(
      "FlyoutPresenterStyle", std::shared_ptr<ui::Style>(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<Flyout&>(d).presenter_->SetStyle(std::any_cast<std::shared_ptr<ui::Style>>(e.NewValue));
      });
  return p;
}
const DependencyProperty* Flyout::AttachedFlyoutProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<Flyout>, Flyout>("AttachedFlyout",
                                                                                      std::shared_ptr<Flyout>());
  return p;
}

void Flyout::ShowAt(const std::shared_ptr<FrameworkElement>& placementTarget) {
  // Stored before Opening is raised so that a handler can already read Target().
  target_ = placementTarget;
  Opening.Invoke(SenderOf(this), EventArgs::Empty());
  Point at{};
  // The target's bottom-left corner in window coordinates: an untransformed element at (100, 50)
  // with height 30 gives (100, 80).
  if (placementTarget && placementTarget->IsLive())
    at = placementTarget->TransformToVisual(nullptr).Transform({0, placementTarget->ActualHeight()});
  popup_->SetHorizontalOffset(at.X);
  popup_->SetVerticalOffset(at.Y);
  popup_->SetIsOpen(true);
}

void Flyout::Hide() { popup_->SetIsOpen(false); }

void Flyout::ShowAttachedFlyout(const std::shared_ptr<FrameworkElement>& element) {
  if (!element) return;
  if (auto flyout = GetAttachedFlyout(*element)) flyout->ShowAt(element);
}

}  // namespace tarvolin::platform::ui
