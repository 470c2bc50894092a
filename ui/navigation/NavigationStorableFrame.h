// The root frame: keeps the page instance of every level of its history, so a back navigation shows
// the very page that was left there, with its state, and that page hears OnNavigatedTo again (where it
// re-subscribes what it let go when it was left). It follows the navigation provider of the factory:
// when the provider removes a back entry of this frame, the frame drops the matching instance.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/Frame.h"

namespace tarvolin::ui {

struct NavigationContent {
  std::shared_ptr<platform::ui::Page> CachedContent;
};

class NavigationStorableFrame : public platform::ui::Frame {
 public:
  /// Subscribes to the factory's navigation provider (which must be bound) and to its own navigations.
  NavigationStorableFrame();
  ~NavigationStorableFrame() override;

  /// One item per level of the history, bottom first.
  const std::vector<NavigationContent>& NavigationStack() const { return navigationStack_; }

  void OnFrameNavigated(const platform::ui::NavigationEventArgs& e);
  void OnBackEntryRemoved(const std::any& sender);

 protected:
  std::shared_ptr<platform::ui::Page> ResolvePage(const platform::ui::PageStackEntry& target,
                                                  platform::ui::NavigationMode mode) override;

 private:
  std::vector<NavigationContent> navigationStack_;
  platform::EventToken navigatedToken_ = 0;
  platform::EventToken backEntryRemovedToken_ = 0;
  std::function<void()> unsubscribeProvider_;
};

}  // namespace tarvolin::ui
