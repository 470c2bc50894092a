// The platform's folder chooser: configured like the file chooser (its filter decides which files are
// listed beside the folders), it hands back one folder. The choosing itself is the presenter's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/IPickerPresenter.h"

namespace tarvolin::platform::storage {

class FolderPicker {
 public:
  PickerLocationId SuggestedStartLocation() const { return options_.SuggestedStartLocation; }
  void SetSuggestedStartLocation(PickerLocationId value) { options_.SuggestedStartLocation = value; }
  PickerViewMode ViewMode() const { return options_.ViewMode; }
  void SetViewMode(PickerViewMode value) { options_.ViewMode = value; }
  const std::string& SettingsIdentifier() const { return options_.SettingsIdentifier; }
  void SetSettingsIdentifier(std::string value) { options_.SettingsIdentifier = std::move(value); }
  std::vector<std::string>& FileTypeFilter() { return options_.FileTypeFilter; }

  /// The chosen folder, or null when the user cancelled. Fails with InvalidOperationException when no
  /// file type is given or no presenter is registered. UI thread.
  async::Task<std::shared_ptr<StorageFolder>> PickSingleFolderAsync();

 private:
  PickerOptions options_;
};

}  // namespace tarvolin::platform::storage
