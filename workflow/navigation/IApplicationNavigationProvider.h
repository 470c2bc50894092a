// Navigation between the application's pages by source value: view models name a NavigationSource and
// an optional parameter; the provider maps it to a page type, drives the frame, keeps its own stack of
// entries in step with the frame's history, raises its events around each navigation, and stores and
// restores that stack as the navigation history.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "workflow/navigation/NavigationMapper.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"

namespace tarvolin::platform::ui {
class Frame;
}

namespace tarvolin::workflow {

/// Raised with the provider (as `IApplicationNavigationProvider*` in the sender).
using NavigationProviderEvent = platform::Event<const std::any&, const NavigationProviderEventArgs&>;
using NavigationProviderCancellableEvent = platform::Event<const std::any&, NavigationProviderCancellableEventArgs&>;
using NavigationEntryRemovedEvent = platform::Event<const std::any&, const NavigationEntryRemovedEventArgs&>;

class IApplicationNavigationProvider {
 public:
  virtual ~IApplicationNavigationProvider() = default;

  /// The current entry's source, or nothing.
  virtual std::optional<NavigationSource> CurrentSource() const = 0;
  /// The current entry's parameter, or null.
  virtual std::shared_ptr<NavigationParameters> Parameters() const = 0;
  virtual std::shared_ptr<NavigationEntry> CurrentEntry() const = 0;
  /// The entry of the navigation under way; the current entry when none is.
  virtual std::shared_ptr<NavigationEntry> TargetEntry() const = 0;
  /// The stack, bottom first; the last entry is the current page's.
  virtual const std::vector<std::shared_ptr<NavigationEntry>>& NavigationStack() const = 0;
  virtual bool IsStackRestoringNow() const = 0;
  /// The number of entries in the stack, the current one included.
  virtual int BackStackDepth() const = 0;
  virtual bool CanGoBack() const = 0;

  /// Events raised on the UI thread; subscribing and unsubscribing are safe from any thread.
  virtual NavigationProviderEvent& NavigationCanceled() = 0;
  virtual NavigationProviderEvent& Navigated() = 0;
  virtual NavigationProviderCancellableEvent& Navigating() = 0;
  virtual NavigationEntryRemovedEvent& BackEntryRemoved() = 0;

  /// Binds the frame and the page map once; later calls change nothing. Null arguments are
  /// ArgumentNullException ("associatedFrame", "newMapper"). UI thread.
  virtual void Initialize(std::shared_ptr<platform::ui::Frame> associatedFrame,
                          std::shared_ptr<NavigationMapper> newMapper) = 0;
  virtual void GoBack() = 0;
  /// Navigates to the page mapped to `source`. Ignored while a navigation runs; an unmapped source is
  /// an ArgumentException ("source"). UI thread.
  virtual void Navigate(NavigationSource source, std::shared_ptr<NavigationParameters> parameters) = 0;
  virtual void Navigate(NavigationSource source) = 0;
  /// Removes the entry just below the current one, from the frame and from the stack.
  virtual void RemoveBackEntry() = 0;
  /// Replays the stored history into an empty stack. UI thread; completes on it.
  virtual platform::async::Task<> RestoreHistory() = 0;
  /// Stores the stack. UI thread.
  virtual platform::async::Task<> SaveHistory() = 0;
};

}  // namespace tarvolin::workflow
