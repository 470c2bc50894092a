// For tests: while alive, is the share target; records every share request handed to it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/DataTransferManager.h"

namespace tarvolin::testing {

// Registers a shared sink as the current view's share target; requests are added and copied out
// under its mutex, so a list a test already holds does not grow with later shares.
class RecordingShareTarget {
 public:
  RecordingShareTarget() : sink_(std::make_shared<Sink>()) {
    platform::system::DataTransferManager::GetForCurrentView().SetShareTarget(sink_);
  }
  // Leaves no share target set, rather than putting back one that was there before, so a nested
  // instance would end the outer one's recording.
  ~RecordingShareTarget() { platform::system::DataTransferManager::GetForCurrentView().SetShareTarget(nullptr); }
  RecordingShareTarget(const RecordingShareTarget&) = delete;
  RecordingShareTarget& operator=(const RecordingShareTarget&) = delete;

  std::vector<platform::system::DataRequest> Requests() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->requests;
  }

 private:
  struct Sink : platform::system::IShareTarget {
    void Share(const platform::system::DataRequest& request) override {
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    mutable std::mutex mutex;
    std::vector<platform::system::DataRequest> requests;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace tarvolin::testing
