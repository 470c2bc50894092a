// Where the engine bridge leaves the archive a pack run wrote, so that the share panel can offer it.
// The share provider implements it; without another holder given or bound, the bridge hands the
// archive to the process-wide share provider.
#pragma once

#include <memory>

#include "platform/storage/StorageFile.h"

namespace tarvolin::workflow {

class IShareArchiveHolder {
 public:
  virtual ~IShareArchiveHolder() = default;
  /// The archive to share from now on; null clears it.
  virtual void SetShareArchive(std::shared_ptr<platform::storage::StorageFile> file) = 0;
};

}  // namespace tarvolin::workflow
