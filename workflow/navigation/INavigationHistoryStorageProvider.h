// Keeps the navigation stack across runs of the application.
#pragma once

#include <memory>
#include <vector>

#include "platform/async/Task.h"
#include "workflow/navigation/NavigationEntry.h"

namespace tarvolin::workflow {

class INavigationHistoryStorageProvider {
 public:
  virtual ~INavigationHistoryStorageProvider() = default;
  /// The stored stack, bottom first; empty when nothing (usable) is stored. Never fails.
  virtual platform::async::Task<std::vector<std::shared_ptr<NavigationEntry>>> RestoreHistory() = 0;
  /// Stores the stack; completes once both of its files are written.
  virtual platform::async::Task<> StoreHistory(std::vector<std::shared_ptr<NavigationEntry>> navigationStack) = 0;
};

}  // namespace tarvolin::workflow
