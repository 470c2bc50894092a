// GCC 12 reports values moved out of finished coroutine promises as maybe uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "platform/storage/Pickers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::storage {

namespace {
std::mutex pickerMutex;
std::shared_ptr<IPickerPresenter>& PresenterSlot() {
  static std::shared_ptr<IPickerPresenter> presenter;
  return presenter;
}
/// Where each settings identifier's picker last closed.
std::map<std::string, std::string>& LastFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

/// A folder from ~/.config/user-dirs.dirs (XDG_DOWNLOAD_DIR="$HOME/Downloads"), when it names one.
std::string UserDir(const std::string& key, const std::string& fallback) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path file = config && *config ? std::filesystem::path(config) : std::filesystem::path(Home()) / ".config";
  std::ifstream in(file / "user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    auto value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    found = value;
  }
  std::error_code error;
  if (!found.empty() && std::filesystem::is_directory(found, error)) return found;
  auto guess = std::filesystem::path(Home()) / fallback;
  if (std::filesystem::is_directory(guess, error)) return guess.string();
  return Home();
}
}  // namespace

void PickerBase::SetPresenter(std::shared_ptr<IPickerPresenter> presenter) {
  std::lock_guard lock(pickerMutex);
  PresenterSlot() = std::move(presenter);
}

std::shared_ptr<IPickerPresenter> PickerBase::Presenter() {
  std::lock_guard lock(pickerMutex);
  return PresenterSlot();
}

std::string PickerBase::FolderOf(PickerLocationId location) {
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

async::Task<std::vector<std::string>> PickerBase::PickPathsAsync(bool folder, bool multiple) {
  auto presenter = Presenter();
  if (!presenter) throw InvalidOperationException("No picker can be shown here.");
  PickerRequest request;
  request.PickFolder = folder;
  request.Multiple = multiple;
  request.FileTypeFilter = filter_;
  request.SettingsIdentifier = settingsIdentifier_;
  {
    std::lock_guard lock(pickerMutex);
    auto last = LastFolders().find(settingsIdentifier_);
    std::error_code error;
    if (last != LastFolders().end() && std::filesystem::is_directory(last->second, error)) request.StartFolder = last->second;
  }
  if (request.StartFolder.empty()) request.StartFolder = FolderOf(start_);
  auto pick = presenter->PickAsync(request);
  auto paths = co_await pick;
  if (!paths.empty()) {
    auto place = std::filesystem::path(paths.front());
    std::lock_guard lock(pickerMutex);
    LastFolders()[settingsIdentifier_] = folder ? place.string() : place.parent_path().string();
  }
  co_return paths;
}

async::Task<std::shared_ptr<StorageFile>> FileOpenPicker::PickSingleFileAsync() {
  auto pick = PickPathsAsync(false, false);
  auto paths = co_await pick;
  if (paths.empty()) co_return nullptr;
  auto file = StorageFile::GetFileFromPathAsync(paths.front());
  co_return co_await file;
}

async::Task<std::vector<std::shared_ptr<StorageFile>>> FileOpenPicker::PickMultipleFilesAsync() {
  auto pick = PickPathsAsync(false, true);
  auto paths = co_await pick;
  std::vector<std::shared_ptr<StorageFile>> files;
  for (auto& path : paths) {
    auto file = StorageFile::GetFileFromPathAsync(path);
    files.push_back(co_await file);
  }
  co_return files;
}

async::Task<std::shared_ptr<StorageFolder>> FolderPicker::PickSingleFolderAsync() {
  auto pick = PickPathsAsync(true, false);
  auto paths = co_await pick;
  if (paths.empty()) co_return nullptr;
  auto folder = StorageFolder::GetFolderFromPathAsync(paths.front());
  co_return co_await folder;
}

}  // namespace tarvolin::platform::storage
