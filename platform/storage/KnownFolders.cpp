/*
 * Works out the music library's path afresh on each call and wraps it as a root StorageFolder,
 * without checking that it exists.
 */
#include "platform/storage/KnownFolders.h"

#include <cstdlib>

#include "platform/storage/detail/ItemPlace.h"
#include "platform/storage/detail/UserDirs.h"

namespace tarvolin::platform::storage {

std::filesystem::path KnownFolders::MusicLibraryPath() {
  const char* home = std::getenv("TARVOLIN_HOME");
  // A variable that is set but empty counts as unset, so the path never becomes a bare relative
  // "Music".
  if (home && *home) return std::filesystem::path(home) / "Music";
  if (auto configured = detail::ConfiguredUserDir("XDG_MUSIC_DIR")) return *configured;
  return detail::HomeFolder() / "Music";
}

std::shared_ptr<StorageFolder> KnownFolders::MusicLibrary() {
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(MusicLibraryPath(), true));
}

}  // namespace tarvolin::platform::storage
