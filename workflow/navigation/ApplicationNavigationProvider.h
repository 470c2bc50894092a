// The navigation provider over the platform frame: maps sources to page types through the page map,
// keeps its stack of entries in step with the frame (pushing or popping when the frame starts a
// navigation, committing when it ends, rolling back when the frame stops or fails), raises its own
// events, and stores and replays its stack as the navigation history. One per process, bound in the
// factory; everything but event subscription runs on the UI thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/NavigationEventArgs.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/navigation/INavigationHistoryStorageProvider.h"

namespace tarvolin::workflow {

class ApplicationNavigationProvider : public IApplicationNavigationProvider {
 public:
  /// Takes the history storage from the factory.
  ApplicationNavigationProvider();
  explicit ApplicationNavigationProvider(std::shared_ptr<INavigationHistoryStorageProvider> stackSerializer);
  ~ApplicationNavigationProvider() override;
  ApplicationNavigationProvider(const ApplicationNavigationProvider&) = delete;
  ApplicationNavigationProvider& operator=(const ApplicationNavigationProvider&) = delete;

  std::optional<NavigationSource> CurrentSource() const override;
  std::shared_ptr<NavigationParameters> Parameters() const override;
  std::shared_ptr<NavigationEntry> CurrentEntry() const override { return currentEntry_; }
  std::shared_ptr<NavigationEntry> TargetEntry() const override { return targetEntry_; }
  const std::vector<std::shared_ptr<NavigationEntry>>& NavigationStack() const override { return navigationStack_; }
  bool IsStackRestoringNow() const override { return isStackRestoringNow_; }
  int BackStackDepth() const override { return static_cast<int>(navigationStack_.size()); }
  bool CanGoBack() const override;

  NavigationProviderEvent& NavigationCanceled() override { return navigationCanceled_; }
  NavigationProviderEvent& Navigated() override { return navigated_; }
  NavigationProviderCancellableEvent& Navigating() override { return navigating_; }
  NavigationEntryRemovedEvent& BackEntryRemoved() override { return backEntryRemoved_; }

  void Initialize(std::shared_ptr<platform::ui::Frame> associatedFrame,
                  std::shared_ptr<NavigationMapper> newMapper) override;
  void GoBack() override;
  void Navigate(NavigationSource source, std::shared_ptr<NavigationParameters> parameters) override;
  void Navigate(NavigationSource source) override { Navigate(source, nullptr); }
  void RemoveBackEntry() override;
  platform::async::Task<> RestoreHistory() override;
  platform::async::Task<> SaveHistory() override;

  /// The frame bound by Initialize, or null.
  const std::shared_ptr<platform::ui::Frame>& AssociatedFrame() const { return frame_; }
  const std::shared_ptr<INavigationHistoryStorageProvider>& NavigationStackSerializer() const {
    return navigationStackSerializer_;
  }

 private:
  void OnNavigating(platform::ui::NavigatingCancelEventArgs& e);
  void OnNavigated(const platform::ui::NavigationEventArgs& e);
  void OnNavigationStopped(const platform::ui::NavigationEventArgs& e);
  void OnNavigationFailed(platform::ui::NavigationFailedEventArgs& e);
  void RollbackNavigation(platform::ui::NavigationMode mode);
  std::shared_ptr<NavigationEntry> CreateNavigationEntry(const std::string& pageType) const;
  std::any Sender() { return std::any(static_cast<IApplicationNavigationProvider*>(this)); }

  std::vector<std::shared_ptr<NavigationEntry>> navigationStack_;
  std::shared_ptr<platform::ui::Frame> frame_;
  std::shared_ptr<NavigationEntry> currentEntry_;
  std::shared_ptr<NavigationEntry> targetEntry_;
  std::shared_ptr<NavigationMapper> mapper_;
  platform::ui::NavigationMode targetNavigatingMode_ = platform::ui::NavigationMode::New;
  bool isNavigationExecutingNow_ = false;
  bool alreadyInitialized_ = false;
  std::shared_ptr<INavigationHistoryStorageProvider> navigationStackSerializer_;
  bool isStackRestoringNow_ = false;
  std::vector<platform::EventSubscription> frameSubscriptions_;

  NavigationProviderEvent navigationCanceled_;
  NavigationProviderEvent navigated_;
  NavigationProviderCancellableEvent navigating_;
  NavigationEntryRemovedEvent backEntryRemoved_;
};

}  // namespace tarvolin::workflow
