// Who asks the user for files or a folder: the presenter (a native chooser on the desktop, a dialog of
// the object model in the terminal) registers itself here, and the pickers hand it what they were
// configured with. Tests register a scripted presenter that answers in their place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::platform::storage {

class StorageFile;
class StorageFolder;

enum class PickerLocationId : std::int32_t {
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

enum class PickerViewMode : std::int32_t { List = 0, Thumbnail = 1 };

/// What one picker shows: where it starts, how it lists, which names it offers ("*" for all, else
/// extensions such as ".zip"), and the identifier under which the presenter remembers where the user
/// left it (an empty one shares the application's default memory).
struct PickerOptions {
  PickerLocationId SuggestedStartLocation = PickerLocationId::DocumentsLibrary;
  PickerViewMode ViewMode = PickerViewMode::List;
  std::vector<std::string> FileTypeFilter;
  std::string SettingsIdentifier;
};

class IPickerPresenter {
 public:
  virtual ~IPickerPresenter() = default;
  /// The files the user chose, in the order chosen; empty when the user cancelled. UI thread.
  virtual async::Task<std::vector<std::shared_ptr<StorageFile>>> PickFilesAsync(PickerOptions options,
                                                                                bool multiple) = 0;
  /// The folder the user chose, or null when the user cancelled. UI thread.
  virtual async::Task<std::shared_ptr<StorageFolder>> PickFolderAsync(PickerOptions options) = 0;
};

class PickerPresenter {
 public:
  /// The registered presenter, or null.
  static std::shared_ptr<IPickerPresenter> Current();
  /// Registers the presenter (null removes it). Any thread.
  static void Set(std::shared_ptr<IPickerPresenter> presenter);
  /// The presenter a picker with `options` goes to; InvalidOperationException when the options offer
  /// no file type (a caller's fault, as on the platform the pickers come from) or none is registered.
  static std::shared_ptr<IPickerPresenter> For(const PickerOptions& options);
};

}  // namespace tarvolin::platform::storage
