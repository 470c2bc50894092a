#include "platform/ui/Popup.h"

#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

Popup::Popup() {
  // A popup takes no room: it sits at the top-left corner of its slot and its child draws from there.
  SetLayerValue(HorizontalAlignmentProperty(), ValueLayer::ThemeStyle, ui::HorizontalAlignment::Left);
  SetLayerValue(VerticalAlignmentProperty(), ValueLayer::ThemeStyle, ui::VerticalAlignment::Top);
}

Popup::~Popup() {
  if (auto child = Child()) ReleaseChild(*child);
}

const DependencyProperty* Popup::IsOpenProperty() {
  static auto p = DependencyProperty::Register<bool, Popup>(
      "IsOpen", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<Popup&>(d).OnIsOpenChanged(std::any_cast<bool>(e.NewValue));
      });
  return p;
}
const DependencyProperty* Popup::ChildProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<UIElement>, Popup>(
      "Child", std::shared_ptr<UIElement>(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<Popup&>(d).OnChildChanged(std::any_cast<std::shared_ptr<UIElement>>(e.OldValue),
                                              std::any_cast<std::shared_ptr<UIElement>>(e.NewValue));
      });
  return p;
}
const DependencyProperty* Popup::IsLightDismissEnabledProperty() {
  static auto p = DependencyProperty::Register<bool, Popup>("IsLightDismissEnabled", false);
  return p;
}
const DependencyProperty* Popup::HorizontalOffsetProperty() {
  static auto p =
      DependencyProperty::Register<double, Popup>("HorizontalOffset", 0.0, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* Popup::VerticalOffsetProperty() {
  static auto p =
      DependencyProperty::Register<double, Popup>("VerticalOffset", 0.0, PropertyEffects::AffectsArrange);
  return p;
}

void Popup::OnChildChanged(const std::shared_ptr<UIElement>& previous, const std::shared_ptr<UIElement>& next) {
  if (previous) ReleaseChild(*previous);
  if (next) {
    try {
      AdoptChild(*next);
    } catch (...) {
      // Keep the property consistent with the tree: a child that cannot be adopted is not kept.
      ClearValue(ChildProperty());
      throw;
    }
    if (IsLive() && IsOpen()) next->EnterTree(OwningWindow());
  }
  InvalidateMeasure();
}

void Popup::OnIsOpenChanged(bool open) {
  auto child = Child();
  UpdateOpenCount();
  if (open) {
    if (!VisualParent() && !IsLive()) {
      auto self = std::static_pointer_cast<Popup>(SharedFromThis());
      if (self) {
        inRootLayer_ = true;
        Window::Current()->AddRootPopup(self);
      }
    } else if (IsLive() && child) {
      child->EnterTree(OwningWindow());
    }
    Opened.Invoke(SenderOf(this), EventArgs::Empty());
  } else {
    auto window = OwningWindow();
    bool hadFocus = false;
    if (window)
      for (auto* e = window->FocusedElement().get(); e && child && !hadFocus; e = e->VisualParent())
        hadFocus = e == child.get();
    if (child && child->IsLive()) child->LeaveTree();
    if (inRootLayer_) {
      inRootLayer_ = false;
      if (window) window->RemoveRootPopup(this);
    }
    // A closed dialog gives the focus back to the element that had it before.
    if (window && (hadFocus || !window->FocusedElement())) window->ReturnFocus();
    Closed.Invoke(SenderOf(this), EventArgs::Empty());
  }
  InvalidateMeasure();
  // The child draws outside the popup's own (empty) area.
  if (auto window = OwningWindow()) window->InvalidateRender(nullptr);
}

void Popup::ForEachLiveChild(const std::function<void(UIElement&)>& visit) const {
  UIElement::ForEachLiveChild(visit);
  if (IsOpen())
    if (auto child = Child()) visit(*child);
}

void Popup::ForEachInheritanceChild(const std::function<void(DependencyObject&)>& visit) const {
  UIElement::ForEachInheritanceChild(visit);
  // The child inherits from the popup whether or not it is shown.
  if (auto child = Child()) visit(*child);
}

void Popup::OnEnteredTree() {
  FrameworkElement::OnEnteredTree();
  UpdateOpenCount();
}

void Popup::UpdateOpenCount() {
  Window* now = IsOpen() ? OwningWindow() : nullptr;
  auto counted = countedIn_.lock();
  if (counted.get() == now) return;
  if (counted && counted->openPopups_ > 0) --counted->openPopups_;
  countedIn_.reset();
  if (now) {
    ++now->openPopups_;
    countedIn_ = now->weak_from_this();
  }
}

void Popup::OnLeftTree() {
  FrameworkElement::OnLeftTree();
  UpdateOpenCount();
  // A popup whose panel left the window is no longer shown, but it stays open: it shows again when
  // the panel returns, as the platform's popups do.
}

Size Popup::MeasureOverride(Size) {
  if (auto child = Child(); child && IsOpen()) child->Measure({Size::Infinity, Size::Infinity});
  return {};
}

Size Popup::ArrangeOverride(Size finalSize) {
  if (auto child = Child(); child && IsOpen()) {
    auto desired = child->DesiredSize();
    child->Arrange({HorizontalOffset(), VerticalOffset(), desired.Width, desired.Height});
  }
  return {};
}

}  // namespace tarvolin::platform::ui
