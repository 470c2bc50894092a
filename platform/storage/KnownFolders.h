// The user's own libraries that the application may look into. On this platform the music library is
// the folder the desktop names as XDG_MUSIC_DIR, else ~/Music; when TARVOLIN_HOME is set (every test
// sets it) it is $TARVOLIN_HOME/Music, so nothing outside the data folder is read. Items are looked up
// with the folder's own operations: GetItemAsync gives the item, FileNotFoundException when there is
// none (also when the library itself is missing) and UnauthorizedAccessException when it can't be read.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/storage/StorageFolder.h"

namespace tarvolin::platform::storage {

class KnownFolders {
 public:
  /// The music library's path, read from the environment at each call.
  static std::filesystem::path MusicLibraryPath();
  /// The music library as a folder; it need not exist.
  static std::shared_ptr<StorageFolder> MusicLibrary();
};

}  // namespace tarvolin::platform::storage
