// The platform's file chooser: configure where it starts, how it lists and which file types it offers,
// then ask for one file or several. The choosing itself is the registered picker presenter's.
#pragma once

#include <memory>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/PickerBase.h"

namespace tarvolin::platform::storage {

class FileOpenPicker : public PickerBase {
 public:
  /// One file, or null when the user cancelled. Fails with InvalidOperationException when no file
  /// type is offered or no presenter is registered. UI thread.
  async::Task<std::shared_ptr<StorageFile>> PickSingleFileAsync();
  /// The chosen files in the user's order; empty when the user cancelled. Fails as PickSingleFileAsync.
  async::Task<std::vector<std::shared_ptr<StorageFile>>> PickMultipleFilesAsync();
};

}  // namespace tarvolin::platform::storage
