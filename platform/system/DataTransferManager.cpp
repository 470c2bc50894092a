/*
 * Runs a share within one call: handlers fill a request, then the current target receives it.
 */
#include "platform/system/DataTransferManager.h"

namespace tarvolin::platform::system {

DataTransferManager& DataTransferManager::GetForCurrentView() {
  static auto* manager = new DataTransferManager();  // never destroyed: subscribers may let go during exit
  return *manager;
}

void DataTransferManager::ShowShareUI() {
  // Lives on this stack frame, so handlers must not keep a reference to it after ShowShareUI
  // returns.
  DataRequest request;
  DataRequestedEventArgs arguments(request);
  DataRequested(*this, arguments);
  // ShareTarget returns its own pointer, so Share runs without the mutex and the target survives
  // being replaced meanwhile.
  if (auto target = ShareTarget()) target->Share(request);
}

void DataTransferManager::SetShareTarget(std::shared_ptr<IShareTarget> target) {
  std::lock_guard lock(mutex_);
  target_ = std::move(target);
}

std::shared_ptr<IShareTarget> DataTransferManager::ShareTarget() const {
  std::lock_guard lock(mutex_);
  return target_;
}

}  // namespace tarvolin::platform::system
