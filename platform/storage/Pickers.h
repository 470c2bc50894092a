// The file-open and folder pickers the application asks a person to choose with. Linux has no shared
// picker service, so a presenter set with SetPresenter shows them (the presenter's own dialog drawn in
// the object model, or a desktop's native picker); without one, picking fails with
// InvalidOperationException. A picker starts where the same settings identifier last closed, else at
// its suggested start location.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::platform::storage {

/// Start locations (the platform's numbering).
enum class PickerLocationId {
  DocumentsLibrary = 0,
  ComputerFolder = 1,
  Desktop = 2,
  Downloads = 3,
  HomeGroup = 4,
  MusicLibrary = 5,
  PicturesLibrary = 6,
  VideosLibrary = 7,
  Objects3D = 8,
  Unspecified = 9,
};

enum class PickerViewMode { List = 0, Thumbnail = 1 };

/// What a presenter is asked to show.
struct PickerRequest {
  bool PickFolder = false;
  bool Multiple = false;
  /// Extensions with their dot (".zip") or "*" for every file.
  std::vector<std::string> FileTypeFilter;
  /// The folder to start in (absolute).
  std::string StartFolder;
  std::string SettingsIdentifier;
};

class IPickerPresenter {
 public:
  virtual ~IPickerPresenter() = default;
  /// Shows the picker on the UI thread; completes with the chosen paths in the order chosen (empty
  /// when the person cancelled).
  virtual async::Task<std::vector<std::string>> PickAsync(PickerRequest request) = 0;
};

/// Shared by both pickers: where they start and who shows them.
class PickerBase {
 public:
  PickerLocationId SuggestedStartLocation() const { return start_; }
  void SetSuggestedStartLocation(PickerLocationId location) { start_ = location; }
  PickerViewMode ViewMode() const { return viewMode_; }
  void SetViewMode(PickerViewMode mode) { viewMode_ = mode; }
  std::vector<std::string>& FileTypeFilter() { return filter_; }
  const std::string& SettingsIdentifier() const { return settingsIdentifier_; }
  void SetSettingsIdentifier(std::string identifier) { settingsIdentifier_ = std::move(identifier); }

  static void SetPresenter(std::shared_ptr<IPickerPresenter> presenter);
  static std::shared_ptr<IPickerPresenter> Presenter();
  /// The folder a start location means here (XDG user folders, else the home folder).
  static std::string FolderOf(PickerLocationId location);

 protected:
  async::Task<std::vector<std::string>> PickPathsAsync(bool folder, bool multiple);

 private:
  PickerLocationId start_ = PickerLocationId::Unspecified;
  PickerViewMode viewMode_ = PickerViewMode::List;
  std::vector<std::string> filter_;
  std::string settingsIdentifier_;
};

class FileOpenPicker : public PickerBase {
 public:
  /// Null when the person cancelled.
  async::Task<std::shared_ptr<StorageFile>> PickSingleFileAsync();
  /// Empty when the person cancelled.
  async::Task<std::vector<std::shared_ptr<StorageFile>>> PickMultipleFilesAsync();
};

class FolderPicker : public PickerBase {
 public:
  /// Null when the person cancelled.
  async::Task<std::shared_ptr<StorageFolder>> PickSingleFolderAsync();
};

}  // namespace tarvolin::platform::storage
