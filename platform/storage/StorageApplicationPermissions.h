// StorageApplicationPermissions: where the application finds its future-access list (the one of the
// current data root, see ApplicationData).
#pragma once

#include <memory>

#include "platform/storage/ApplicationData.h"

namespace tarvolin::platform::storage {

class StorageApplicationPermissions {
 public:
  static std::shared_ptr<StorageItemAccessList> FutureAccessList() {
    return ApplicationData::Current()->FutureAccessList();
  }
};

}  // namespace tarvolin::platform::storage
