// The arguments of DataTransferManager::DataRequested: the request to fill.
#pragma once

#include "platform/core/EventArgs.h"
#include "platform/system/DataRequest.h"

namespace tarvolin::platform::system {

class DataRequestedEventArgs : public EventArgs {
 public:
  explicit DataRequestedEventArgs(DataRequest& request) : request_(request) {}
  DataRequest& Request() const { return request_; }

 private:
  DataRequest& request_;
};

}  // namespace tarvolin::platform::system
