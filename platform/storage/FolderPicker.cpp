/*
 * Returns the task of the presenter that PickerPresenter::For selects, so its result reaches the
 * caller unchanged.
 */
#include "platform/storage/FolderPicker.h"

#include "platform/storage/StorageFolder.h"

namespace tarvolin::platform::storage {

async::Task<std::shared_ptr<StorageFolder>> FolderPicker::PickSingleFolderAsync() {
  auto chooser = PickerPresenter::For(options_);
  return chooser->PickFolderAsync(options_);
}

}  // namespace tarvolin::platform::storage
