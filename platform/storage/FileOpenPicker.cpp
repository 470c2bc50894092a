/*
 * Sends both kinds of pick to the presenter that PickerPresenter::For returns, differing in
 * whether several files may be chosen.
 */
#include "platform/storage/FileOpenPicker.h"

#include "platform/storage/StorageFile.h"

namespace tarvolin::platform::storage {

async::Task<std::shared_ptr<StorageFile>> FileOpenPicker::PickSingleFileAsync() {
  auto chooser = PickerPresenter::For(options_);
  auto picking = chooser->PickFilesAsync(options_, false);
  auto files = co_await picking;
  // A cancelled pick arrives as an empty list and becomes null here.
  co_return files.empty() ? nullptr : files.front();
}

async::Task<std::vector<std::shared_ptr<StorageFile>>> FileOpenPicker::PickMultipleFilesAsync() {
  auto chooser = PickerPresenter::For(options_);
  return chooser->PickFilesAsync(options_, true);
}

}  // namespace tarvolin::platform::storage
