/*
 * Connects small pieces of view logic to element events: mirrored text, visibility from two flags,
 * an animation at load, item widths, a popup closed on tap and published sizes. The attachable
 * behaviors subscribe to one event in OnAttached, keep its token, and remove the handler in
 * OnDetaching or else in the destructor, because the handlers hold the behavior's address.
 * ActualSizeBehavior works without an instance: an attached property switches it on, and its token
 * is kept with the element.
 */
#include "ui/behaviors/LayoutBehaviors.h"

#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/ui/Flyout.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/Popup.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/EventSubscriptions.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ui::markup::XamlRegistration;

namespace {
// clang-format off
const XamlRegistration<TextBoxBehavior> textBoxBehaviorType("Tarvolin.Behaviors.TextBoxBehavior", [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior").Properties({&TextBoxBehavior::ActualTextProperty}); });
const XamlRegistration<MultipleVisibilityBehavior> multipleVisibilityBehaviorType("Tarvolin.Behaviors.MultipleVisibilityBehavior", [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior").Properties({&MultipleVisibilityBehavior::MainVisibleProperty, &MultipleVisibilityBehavior::FeaturedVisibleProperty}); });
const XamlRegistration<StartStoryboardBehavior> startStoryboardBehaviorType("Tarvolin.Behaviors.StartStoryboardBehavior", [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior").Properties({&StartStoryboardBehavior::AnimationProperty}); });
const XamlRegistration<ItemsWrapGridBehavior> itemsWrapGridBehaviorType("Tarvolin.Behaviors.ItemsWrapGridBehavior", [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior").Properties({&ItemsWrapGridBehavior::RowsCountProperty}); });
const XamlRegistration<RecentFlyoutHidingBehavior> recentFlyoutHidingBehaviorType("Tarvolin.Behaviors.RecentFlyoutHidingBehavior", [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior"); });
const XamlRegistration<ActualSizeBehavior> actualSizeBehaviorType("Tarvolin.Behaviors.ActualSizeBehavior", [](auto& t) { t.Attached({&ActualSizeBehavior::ActualSizeProperty, &ActualSizeBehavior::ActualWidthProperty, &ActualSizeBehavior::ActualHeightProperty}); });
// clang-format on
}  // namespace

// --- TextBoxBehavior ---
const DependencyProperty* TextBoxBehavior::ActualTextProperty() {
  static auto p = DependencyProperty::Register<std::string, TextBoxBehavior>(
      "ActualText", std::string(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto& self = static_cast<TextBoxBehavior&>(d);
        // Without an element the new text is written nowhere. While attached it goes to the box,
        // and edits take the opposite way, through the TextChanged handler into ActualText.
        if (self.AssociatedElement()) self.SetText(std::any_cast<std::string>(e.NewValue));
      });
  return p;
}
TextBoxBehavior::~TextBoxBehavior() {
  if (auto box = AssociatedElement()) box->TextChanged.Remove(token_);
}
void TextBoxBehavior::SetText(const std::string& text) {
  if (auto box = AssociatedElement()) box->SetText(text);
}
void TextBoxBehavior::OnAttached() {
  token_ = AssociatedElement()->TextChanged.Add([this](const std::any&, const RoutedEventArgs&) {
    if (auto box = AssociatedElement()) SetActualText(box->Text());
  });
}
void TextBoxBehavior::OnDetaching() {
  if (auto box = AssociatedElement()) box->TextChanged.Remove(token_);
  token_ = 0;
}

// --- MultipleVisibilityBehavior ---
namespace {
void VisibilityInputChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
  static_cast<MultipleVisibilityBehavior&>(d).UpdateVisibility();
}
}  // namespace
const DependencyProperty* MultipleVisibilityBehavior::MainVisibleProperty() {
  static auto p = DependencyProperty::Register<bool, MultipleVisibilityBehavior>("MainVisible", false,
                                                                                 &VisibilityInputChanged);
  return p;
}
const DependencyProperty* MultipleVisibilityBehavior::FeaturedVisibleProperty() {
  static auto p = DependencyProperty::Register<bool, MultipleVisibilityBehavior>("FeaturedVisible", false,
                                                                                 &VisibilityInputChanged);
  return p;
}
MultipleVisibilityBehavior::~MultipleVisibilityBehavior() {
  if (auto element = AssociatedElement()) element->Loaded.Remove(token_);
}
void MultipleVisibilityBehavior::UpdateVisibility() {
  // Both flags have to be true: true and false gives Collapsed, and so do the defaults. A change
  // before attachment has no element to act on and is made up for at Loaded.
  if (auto element = AssociatedElement())
    element->SetVisibility(MainVisible() && FeaturedVisible() ? Visibility::Visible : Visibility::Collapsed);
}
void MultipleVisibilityBehavior::OnAttached() {
  token_ = AssociatedElement()->Loaded.Add(
      [this](const std::any&, const RoutedEventArgs&) { UpdateVisibility(); });
}
void MultipleVisibilityBehavior::OnDetaching() {
  AssociatedElement()->Loaded.Remove(token_);
  token_ = 0;
}

// --- StartStoryboardBehavior ---
const DependencyProperty* StartStoryboardBehavior::AnimationProperty() {
  static auto p =
      DependencyProperty::Register<std::string, StartStoryboardBehavior>("Animation", std::string());
  return p;
}
StartStoryboardBehavior::~StartStoryboardBehavior() {
  if (auto element = AssociatedElement()) element->Loaded.Remove(token_);
}
void StartStoryboardBehavior::OnAttached() {
  // Runs at each Loaded, so an element that leaves the tree and returns starts the animation
  // again.
  token_ = AssociatedElement()->Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    auto element = AssociatedElement();
    if (!element || Animation().empty()) return;
    auto value = element->Resources().Lookup(Animation());
    // any_cast matches the stored type exactly, so the resource is taken out as a DependencyObject
    // pointer first and only then narrowed to Storyboard; a failure at either step leaves null and
    // throws below.
    auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
    auto storyboard = object ? std::dynamic_pointer_cast<Storyboard>(*object) : nullptr;
    if (!storyboard)
      throw platform::InvalidOperationException("The resource \"" + Animation() + "\" is not a storyboard.");
    // The name scope has to be set before Begin, so that target names in the storyboard are
    // resolved from this element.
    storyboard->SetNameScope(std::static_pointer_cast<FrameworkElement>(element->SharedFromThis()));
    storyboard->Begin();
  });
}
void StartStoryboardBehavior::OnDetaching() {
  AssociatedElement()->Loaded.Remove(token_);
  token_ = 0;
}

// --- ItemsWrapGridBehavior ---
const DependencyProperty* ItemsWrapGridBehavior::RowsCountProperty() {
  static auto p = DependencyProperty::Register<int, ItemsWrapGridBehavior>(
      "RowsCount", 0, [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
        // A new count takes effect at once on an attached panel; before attachment ChangeItemSize
        // returns early and the Loaded handler does the work.
        static_cast<ItemsWrapGridBehavior&>(d).ChangeItemSize();
      });
  return p;
}
ItemsWrapGridBehavior::~ItemsWrapGridBehavior() {
  if (auto panel = AssociatedElement()) panel->Loaded.Remove(token_);
}
void ItemsWrapGridBehavior::ChangeItemSize() {
  auto panel = AssociatedElement();
  if (!panel) return;
  double width = panel->ActualWidth();
  // The default count of 0, a negative one or a width that is not finite leaves ItemWidth alone,
  // which also rules out dividing by zero.
  if (!std::isfinite(width) || RowsCount() <= 0) return;
  // RowsCount is the number of shares the width is cut into: 1000 wide with 4 gives 250, with 3
  // about 333.3. A later change of width alone does not lead here.
  panel->SetValue(ItemsWrapGrid::ItemWidthProperty(), width / RowsCount());
}
void ItemsWrapGridBehavior::OnAttached() {
  token_ =
      AssociatedElement()->Loaded.Add([this](const std::any&, const RoutedEventArgs&) { ChangeItemSize(); });
}
void ItemsWrapGridBehavior::OnDetaching() {
  AssociatedElement()->Loaded.Remove(token_);
  token_ = 0;
}

// --- RecentFlyoutHidingBehavior ---
RecentFlyoutHidingBehavior::~RecentFlyoutHidingBehavior() {
  if (auto panel = AssociatedElement()) panel->Tapped.Remove(token_);
}
void RecentFlyoutHidingBehavior::OnAttached() {
  token_ = AssociatedElement()->Tapped.Add([this](const std::any&, TappedRoutedEventArgs&) {
    auto panel = AssociatedElement();
    // The panel's parent has to be the presenter and the presenter's visual parent the popup; with
    // anything in between a cast gives null and the tap closes nothing.
    auto presenter = panel ? dynamic_cast<FlyoutPresenter*>(panel->Parent()) : nullptr;
    auto popup = presenter ? dynamic_cast<Popup*>(presenter->VisualParent()) : nullptr;
    if (popup) popup->SetIsOpen(false);
  });
}
void RecentFlyoutHidingBehavior::OnDetaching() {
  AssociatedElement()->Tapped.Remove(token_);
  token_ = 0;
}

// --- ActualSizeBehavior ---
const DependencyProperty* ActualSizeBehavior::ActualSizeProperty() {
  static auto p = DependencyProperty::RegisterAttached<bool, ActualSizeBehavior>(
      "ActualSize", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto element = dynamic_cast<FrameworkElement*>(&d);
        if (!element) return;
        // An earlier subscription is removed before another is made, so the element does not carry
        // two, and setting false ends the updates; the sizes published last then stay.
        if (auto token = EventSubscriptions::Take(d, "ActualSizeBehavior"))
          element->SizeChanged.Remove(token);
        if (!std::any_cast<bool>(e.NewValue)) return;
        // Capturing the plain element pointer is enough, as the handler is stored in that
        // element's own event. Sizes are published on SizeChanged only, so switching on does not
        // fill the two properties by itself.
        auto token = element->SizeChanged.Add([element](const std::any&, const SizeChangedEventArgs&) {
          SetActualWidth(*element, element->ActualWidth());
          SetActualHeight(*element, element->ActualHeight());
        });
        EventSubscriptions::Set(d, "ActualSizeBehavior", token);
      });
  return p;
}
const DependencyProperty* ActualSizeBehavior::ActualWidthProperty() {
  static auto p = DependencyProperty::RegisterAttached<double, ActualSizeBehavior>("ActualWidth", 0.0);
  return p;
}
const DependencyProperty* ActualSizeBehavior::ActualHeightProperty() {
  static auto p = DependencyProperty::RegisterAttached<double, ActualSizeBehavior>("ActualHeight", 0.0);
  return p;
}

}  // namespace tarvolin::ui
