// Navigation between the application's pages, as the workflow sees it. The user interface implements
// it over its frame; the workflow only listens to it here.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"

namespace tarvolin::workflow {

/// Raised with the provider (as `IApplicationNavigationProvider*` in the sender).
using NavigationProviderEvent = platform::Event<const std::any&, const NavigationProviderEventArgs&>;

class IApplicationNavigationProvider {
 public:
  virtual ~IApplicationNavigationProvider() = default;
  /// Raised on the UI thread after a page has been navigated to. Subscribing is safe from any thread.
  virtual NavigationProviderEvent& Navigated() = 0;
};

}  // namespace tarvolin::workflow
