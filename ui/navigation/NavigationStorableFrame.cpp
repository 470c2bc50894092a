/*
 * Keeps a stack of page instances in step with the frame's history. New and forward navigations
 * push the shown page, a back navigation pops one, and a back entry removed by the provider erases
 * the level below the top. ResolvePage reads the stack before the pop, so it can hand out the kept
 * page.
 */
#include "ui/navigation/NavigationStorableFrame.h"

#include "foundation/injection/Factory.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"

namespace tarvolin::ui {

using namespace platform::ui;
using workflow::IApplicationNavigationProvider;

namespace {
const markup::XamlRegistration<NavigationStorableFrame> navigationStorableFrameType(
    "DeriziVazoviz.Core.ApplicationNavigation.NavigationStorableFrame", [](auto& t) { t.Base("Frame"); });
}  // namespace

NavigationStorableFrame::NavigationStorableFrame() {
  auto provider = foundation::Factory::CommonFactory().GetInstance<IApplicationNavigationProvider>();
  auto token = provider->BackEntryRemoved().Add(
      [this](const std::any& sender, const workflow::NavigationEntryRemovedEventArgs&) { OnBackEntryRemoved(sender); });
  std::weak_ptr<IApplicationNavigationProvider> weak = provider;
  // The weak pointer lets the frame be destroyed after the provider, and keeps this callback from
  // prolonging the provider's life.
  unsubscribeProvider_ = [weak, token] {
    if (auto alive = weak.lock()) alive->BackEntryRemoved().Remove(token);
  };
  navigatedToken_ =
      Navigated.Add([this](const std::any&, const NavigationEventArgs& e) { OnFrameNavigated(e); });
}

NavigationStorableFrame::~NavigationStorableFrame() {
  if (unsubscribeProvider_) unsubscribeProvider_();
}

std::shared_ptr<Page> NavigationStorableFrame::ResolvePage(const PageStackEntry& target, NavigationMode mode) {
  // Going back returns to the level below the current one: show the instance kept there.
  if (mode == NavigationMode::Back && navigationStack_.size() >= 2) {
    // The current page is on top: with pages A, B, C the size is 3, so index 1 gives B. A null
    // item falls through to the base class.
    if (auto kept = navigationStack_[navigationStack_.size() - 2].CachedContent) return kept;
  }
  return Frame::ResolvePage(target, mode);
}

void NavigationStorableFrame::OnFrameNavigated(const NavigationEventArgs& e) {
  switch (e.NavigationMode) {
    case NavigationMode::New:
    case NavigationMode::Forward:
      // Content that is not a Page is pushed as null, so the stack still has one item per level.
      navigationStack_.push_back({std::dynamic_pointer_cast<Page>(e.Content)});
      break;
    case NavigationMode::Back:
      // The kept page is already on screen: ResolvePage handed it to the navigation.
      if (!navigationStack_.empty()) navigationStack_.pop_back();
      break;
    case NavigationMode::Refresh: break;
  }
}

void NavigationStorableFrame::OnBackEntryRemoved(const std::any& sender) {
  auto* provider = std::any_cast<IApplicationNavigationProvider*>(&sender);
  if (!provider || !*provider) return;
  auto* concrete = dynamic_cast<workflow::ApplicationNavigationProvider*>(*provider);
  // The provider may be driving another frame, whose removed entries must not touch this stack.
  if (!concrete || concrete->AssociatedFrame().get() != this) return;
  // Only the level just under the current one goes: A, B, C becomes A, C.
  if (navigationStack_.size() >= 2) navigationStack_.erase(navigationStack_.end() - 2);
}

}  // namespace tarvolin::ui
