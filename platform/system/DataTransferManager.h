// Sharing for the application's window: ShowShareUI() asks the DataRequested handlers for the data to
// share and hands the filled request to the share target (the presenter). There is one window, so
// GetForCurrentView() always gives the same manager.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/Event.h"
#include "platform/system/DataRequestedEventArgs.h"
#include "platform/system/IShareTarget.h"

namespace tarvolin::platform::system {

class DataTransferManager {
 public:
  static DataTransferManager& GetForCurrentView();

  DataTransferManager() = default;
  DataTransferManager(const DataTransferManager&) = delete;
  DataTransferManager& operator=(const DataTransferManager&) = delete;

  /// Raised on the UI thread by ShowShareUI(); handlers fill the request.
  Event<DataTransferManager&, const DataRequestedEventArgs&> DataRequested;

  /// Gathers the data to share and hands it to the share target; without a target nothing is shown.
  /// Runs on the UI thread; a handler's failure passes to the caller and nothing is shared.
  void ShowShareUI();

  void SetShareTarget(std::shared_ptr<IShareTarget> target);
  std::shared_ptr<IShareTarget> ShareTarget() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<IShareTarget> target_;
};

}  // namespace tarvolin::platform::system
