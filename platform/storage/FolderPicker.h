// The platform's folder chooser: configured like the file chooser (its filter decides which files are
// listed beside the folders), it hands back one folder. The choosing itself is the presenter's.
#pragma once

#include <memory>

#include "platform/async/Task.h"
#include "platform/storage/PickerBase.h"

namespace tarvolin::platform::storage {

class FolderPicker : public PickerBase {
 public:
  /// The chosen folder, or null when the user cancelled. Fails with InvalidOperationException when no
  /// file type is given or no presenter is registered. UI thread.
  async::Task<std::shared_ptr<StorageFolder>> PickSingleFolderAsync();
};

}  // namespace tarvolin::platform::storage
