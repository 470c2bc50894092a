// Where a share goes once its data has been gathered: the presenter offers it to the user (copy the
// text, show the files' paths, hand them to a program). Registered with DataTransferManager.
#pragma once

#include "platform/system/DataRequest.h"

namespace tarvolin::platform::system {

class IShareTarget {
 public:
  virtual ~IShareTarget() = default;
  /// Called on the UI thread with the filled request (which may be refused, see IsFailed()).
  virtual void Share(const DataRequest& request) = 0;
};

}  // namespace tarvolin::platform::system
