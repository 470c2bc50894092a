/*
 * Swaps the presenter style of a button's flyout from the flyout's Opened event. OnAttached
 * subscribes and keeps the flyout weakly; OnDetaching and the destructor unsubscribe through that
 * reference if the flyout still exists. The handler holds this behavior's address, so the
 * subscription must not outlive it.
 */
#include "ui/behaviors/AboutMarginBehavior.h"

#include "platform/ui/Style.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {
const markup::XamlRegistration<AboutMarginBehavior> aboutMarginBehaviorType("Tarvolin.Behaviors.AboutMarginBehavior",
                                                                 [](auto& t) { t.Base("Tarvolin.Behaviors.Behavior"); });
}  // namespace

AboutMarginBehavior::~AboutMarginBehavior() {
  if (auto flyout = flyout_.lock()) flyout->Opened.Remove(token_);
}

void AboutMarginBehavior::OnAttached() {
  auto button = AssociatedElement();
  auto flyout = button ? button->Flyout() : nullptr;
  if (!flyout) return;
  // The handler gets a plain pointer, since a shared one stored in the flyout's own event would
  // keep the flyout alive.
  Flyout* raw = flyout.get();
  token_ = flyout->Opened.Add([this, raw](const std::any&, const platform::EventArgs&) { OnFlyoutOpened(*raw); });
  flyout_ = flyout;
}

void AboutMarginBehavior::OnDetaching() {
  if (auto flyout = flyout_.lock()) flyout->Opened.Remove(token_);
  flyout_.reset();
  token_ = 0;
}

void AboutMarginBehavior::OnFlyoutOpened(Flyout& flyout) {
  auto window = Window::Current();
  // Without a window the width counts as 0, which picks the narrow style; 549 does too, while 550
  // gets the regular one.
  double width = window ? window->Bounds().Width : 0;
  auto value = markup::XamlResources::Application()->Lookup(width < SnapWidth ? "SnapAboutFlyoutStyle" : "AboutFlyoutStyle");
  if (auto style = std::any_cast<std::shared_ptr<platform::ui::Style>>(&value); style && *style) flyout.SetFlyoutPresenterStyle(*style);
}

}  // namespace tarvolin::ui
