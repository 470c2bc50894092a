// The file-open and folder pickers on the desktop: the desktop's own chooser (GtkFileChooserNative,
// which is the portal's where the session has one), modal over the window, with the picker's type
// filter, multiple selection, its start folder, and the folder each picker's settings identifier was
// left in for the next time in this run. Hidden files stay hidden, as the chooser has them.
#pragma once

#include <map>
#include <string>

#include "platform/storage/IPickerPresenter.h"

typedef struct _GtkWindow GtkWindow;

namespace tarvolin::platform::window {

class FilePickerPresenter final : public storage::IPickerPresenter {
 public:
  /// Choosers open over `parent` (not owned; it outlives the presenter).
  explicit FilePickerPresenter(GtkWindow* parent);

  async::Task<std::vector<std::shared_ptr<storage::StorageFile>>> PickFilesAsync(storage::PickerOptions options,
                                                                                bool multiple) override;
  async::Task<std::shared_ptr<storage::StorageFolder>> PickFolderAsync(storage::PickerOptions options) override;

  /// The folder a chooser with `options` opens in: where the same settings identifier was left, else
  /// the suggested start location's folder, else the home folder.
  std::string StartFolder(const storage::PickerOptions& options) const;
  /// The chooser's filter patterns for `options` ("*.zip" for ".zip"); empty when all files are offered.
  static std::vector<std::string> FilterPatterns(const storage::PickerOptions& options);

 private:
  /// Shows a chooser and completes with the chosen paths (none when cancelled).
  async::Task<std::vector<std::string>> ChooseAsync(const storage::PickerOptions& options, bool folder,
                                                   bool multiple);

  GtkWindow* parent_;
  std::map<std::string, std::string> lastFolders_;
};

}  // namespace tarvolin::platform::window
