// The arguments of the navigation provider's events: the entry left, the entry reached and the mode;
// the cancellable form lets a Navigating handler refuse the navigation; the removal form names the
// back entry that was removed.
#pragma once

#include <memory>

#include "platform/core/EventArgs.h"
#include "workflow/navigation/NavigationEntry.h"
#include "workflow/navigation/NavigationMode.h"

namespace tarvolin::workflow {

class NavigationProviderEventArgs : public platform::EventArgs {
 public:
  NavigationProviderEventArgs(std::shared_ptr<NavigationEntry> fromEntry, std::shared_ptr<NavigationEntry> toEntry,
                              workflow::NavigationMode navigationMode)
      : FromEntry(std::move(fromEntry)), ToEntry(std::move(toEntry)), NavigationMode(navigationMode) {}

  std::shared_ptr<NavigationEntry> FromEntry;
  std::shared_ptr<NavigationEntry> ToEntry;
  workflow::NavigationMode NavigationMode;
};

class NavigationProviderCancellableEventArgs : public NavigationProviderEventArgs {
 public:
  using NavigationProviderEventArgs::NavigationProviderEventArgs;
  bool IsCanceled = false;
};

class NavigationEntryRemovedEventArgs : public platform::EventArgs {
 public:
  explicit NavigationEntryRemovedEventArgs(std::shared_ptr<NavigationEntry> removedEntry)
      : RemovedEntry(std::move(removedEntry)) {}
  std::shared_ptr<NavigationEntry> RemovedEntry;
};

}  // namespace tarvolin::workflow
