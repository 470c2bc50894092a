// The arguments of a navigation event: the entry left, the entry reached and the mode.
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

}  // namespace tarvolin::workflow
