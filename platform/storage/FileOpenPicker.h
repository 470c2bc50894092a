// The platform's file chooser: configure where it starts, how it lists and which file types it offers,
// then ask for one file or several. The choosing itself is the registered picker presenter's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/IPickerPresenter.h"

namespace tarvolin::platform::storage {

class FileOpenPicker {
 public:
  PickerLocationId SuggestedStartLocation() const { return options_.SuggestedStartLocation; }
  void SetSuggestedStartLocation(PickerLocationId value) { options_.SuggestedStartLocation = value; }
  PickerViewMode ViewMode() const { return options_.ViewMode; }
  void SetViewMode(PickerViewMode value) { options_.ViewMode = value; }
  const std::string& SettingsIdentifier() const { return options_.SettingsIdentifier; }
  void SetSettingsIdentifier(std::string value) { options_.SettingsIdentifier = std::move(value); }
  std::vector<std::string>& FileTypeFilter() { return options_.FileTypeFilter; }

  /// One file, or null when the user cancelled. Fails with InvalidOperationException when no file
  /// type is offered or no presenter is registered. UI thread.
  async::Task<std::shared_ptr<StorageFile>> PickSingleFileAsync();
  /// The chosen files in the user's order; empty when the user cancelled. Fails as PickSingleFileAsync.
  async::Task<std::vector<std::shared_ptr<StorageFile>>> PickMultipleFilesAsync();

 private:
  PickerOptions options_;
};

}  // namespace tarvolin::platform::storage
