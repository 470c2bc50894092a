/*
 * Turns picker options into a path request, awaits the presenter's answer and wraps the chosen
 * paths as storage items. File and folder picks both go through PickPathsAsync, which settles the
 * start folder before the request and remembers the place after a pick. That memory is one map for
 * the whole process, shared by all presenters and guarded by a mutex.
 */
#include "platform/storage/Pickers.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/Exceptions.h"
#include "platform/storage/detail/UserDirs.h"

namespace tarvolin::platform::storage {

namespace {
// Guards the map behind LastFolders, which hands out a bare reference: hold it for as long as the
// map or an iterator into it is in use.
std::mutex pickerMutex;
/// Where each settings identifier's picker last closed.
std::map<std::string, std::string>& LastFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

std::string Home() { return detail::HomeFolder().string(); }

/// A folder from ~/.config/user-dirs.dirs (XDG_DOWNLOAD_DIR="$HOME/Downloads"), when it names one.
std::string UserDir(const std::string& key, const std::string& fallback) {
  std::error_code error;
  auto found = detail::ConfiguredUserDir(key);
  if (found && std::filesystem::is_directory(*found, error)) return found->string();
  // Without a usable configured folder the conventional one is tried, then the home folder itself:
  // with no music setting and no ~/Music, the music library starts in ~.
  auto guess = std::filesystem::path(Home()) / fallback;
  if (std::filesystem::is_directory(guess, error)) return guess.string();
  return Home();
}
}  // namespace

std::string PathPickerPresenter::FolderOf(PickerLocationId location) {
  switch (location) {
    case PickerLocationId::Desktop: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case PickerLocationId::Downloads: return UserDir("XDG_DOWNLOAD_DIR", "Downloads");
    case PickerLocationId::DocumentsLibrary: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case PickerLocationId::MusicLibrary: return UserDir("XDG_MUSIC_DIR", "Music");
    case PickerLocationId::PicturesLibrary: return UserDir("XDG_PICTURES_DIR", "Pictures");
    case PickerLocationId::VideosLibrary: return UserDir("XDG_VIDEOS_DIR", "Videos");
    case PickerLocationId::ComputerFolder: return "/";
    default: return Home();
  }
}

async::Task<std::vector<std::string>> PathPickerPresenter::PickPathsAsync(PickerOptions options, bool folder,
                                                                         bool multiple) {
  PickerRequest request;
  request.PickFolder = folder;
  request.Multiple = multiple;
  request.FileTypeFilter = options.FileTypeFilter;
  request.SettingsIdentifier = options.SettingsIdentifier;
  {
    // The block ends the lock before the co_await below; a mutex held across a suspension could be
    // released on another thread and would block other pickers while the dialog is open.
    std::lock_guard lock(pickerMutex);
    auto last = LastFolders().find(options.SettingsIdentifier);
    std::error_code error;
    // A remembered folder that has since been deleted is passed over, leaving StartFolder empty so
    // that the suggested location applies.
    if (last != LastFolders().end() && std::filesystem::is_directory(last->second, error)) request.StartFolder = last->second;
  }
  if (request.StartFolder.empty()) request.StartFolder = FolderOf(options.SuggestedStartLocation);
  auto pick = paths_->PickAsync(request);
  auto paths = co_await pick;
  // A cancelled pick leaves the remembered place as it was.
  if (!paths.empty()) {
    auto place = std::filesystem::path(paths.front());
    std::lock_guard lock(pickerMutex);
    // Only the first path counts. Choosing the file /a/b.zip remembers /a, while choosing the
    // folder /a/b remembers /a/b itself.
    LastFolders()[options.SettingsIdentifier] = folder ? place.string() : place.parent_path().string();
  }
  co_return paths;
}

async::Task<std::vector<std::shared_ptr<StorageFile>>> PathPickerPresenter::PickFilesAsync(PickerOptions options,
                                                                                           bool multiple) {
  auto pick = PickPathsAsync(std::move(options), false, multiple);
  auto paths = co_await pick;
  std::vector<std::shared_ptr<StorageFile>> files;
  for (auto& path : paths) {
    auto file = StorageFile::GetFileFromPathAsync(path);
    // Awaited one at a time, so the files keep the order chosen. An exception from one lookup ends
    // the whole pick, though the place has already been remembered.
    files.push_back(co_await file);
  }
  co_return files;
}

async::Task<std::shared_ptr<StorageFolder>> PathPickerPresenter::PickFolderAsync(PickerOptions options) {
  auto pick = PickPathsAsync(std::move(options), true, false);
  auto paths = co_await pick;
  if (paths.empty()) co_return nullptr;
  auto folder = StorageFolder::GetFolderFromPathAsync(paths.front());
  co_return co_await folder;
}

}  // namespace tarvolin::platform::storage
