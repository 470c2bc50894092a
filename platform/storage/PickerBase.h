// What the file-open and folder pickers share: where the picker starts, how it lists, which file
// types it offers and the identifier it remembers its place under. The choosing is the subclasses'.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/IPickerPresenter.h"

namespace tarvolin::platform::storage {

class PickerBase {
 public:
  PickerLocationId SuggestedStartLocation() const { return options_.SuggestedStartLocation; }
  void SetSuggestedStartLocation(PickerLocationId value) { options_.SuggestedStartLocation = value; }
  PickerViewMode ViewMode() const { return options_.ViewMode; }
  void SetViewMode(PickerViewMode value) { options_.ViewMode = value; }
  const std::string& SettingsIdentifier() const { return options_.SettingsIdentifier; }
  void SetSettingsIdentifier(std::string value) { options_.SettingsIdentifier = std::move(value); }
  std::vector<std::string>& FileTypeFilter() { return options_.FileTypeFilter; }

 protected:
  PickerBase() = default;
  ~PickerBase() = default;

  PickerOptions options_;
};

}  // namespace tarvolin::platform::storage
