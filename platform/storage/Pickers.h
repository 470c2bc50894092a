// Pickers shown by a presenter that chooses paths: the object model's own picker dialog in the terminal
// (and wherever no native chooser exists). PathPickerPresenter turns the pickers' options into such a
// request (the start folder is where the same settings identifier last closed, else the XDG folder of
// the suggested start location) and the chosen paths back into storage items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/IPickerPresenter.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::platform::storage {

/// What a path presenter is asked to show.
struct PickerRequest {
  bool PickFolder = false;
  bool Multiple = false;
  /// Extensions with their dot (".zip") or "*" for every file.
  std::vector<std::string> FileTypeFilter;
  /// The folder to start in (absolute).
  std::string StartFolder;
  std::string SettingsIdentifier;
};

class IPathPickerPresenter {
 public:
  virtual ~IPathPickerPresenter() = default;
  /// Shows the picker on the UI thread; completes with the chosen paths in the order chosen (empty
  /// when the person cancelled).
  virtual async::Task<std::vector<std::string>> PickAsync(PickerRequest request) = 0;
};

class PathPickerPresenter final : public IPickerPresenter {
 public:
  explicit PathPickerPresenter(std::shared_ptr<IPathPickerPresenter> paths) : paths_(std::move(paths)) {}

  async::Task<std::vector<std::shared_ptr<StorageFile>>> PickFilesAsync(PickerOptions options,
                                                                        bool multiple) override;
  async::Task<std::shared_ptr<StorageFolder>> PickFolderAsync(PickerOptions options) override;

  /// The folder a start location means here (XDG user folders, else the home folder).
  static std::string FolderOf(PickerLocationId location);

 private:
  async::Task<std::vector<std::string>> PickPathsAsync(PickerOptions options, bool folder, bool multiple);

  std::shared_ptr<IPathPickerPresenter> paths_;
};

}  // namespace tarvolin::platform::storage
