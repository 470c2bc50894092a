// Where the application's storage lives on this machine. The data root holds everything the
// application writes: TARVOLIN_HOME when set (every test sets it), else $XDG_DATA_HOME/tarvolin, else
// ~/.local/share/tarvolin, else $XDG_RUNTIME_DIR/tarvolin; with none of them there is no data root
// (UnauthorizedAccessException), never a shared folder. Below it: LocalState, RoamingState, TempState and Settings (the settings
// container and the future-access list). The installed location is the application's own read-only
// data, the current package's installed folder (platform/appmodel/Package.h: TARVOLIN_PACKAGE when set,
// else <executable dir>/../share/tarvolin when it exists, else the build tree's package folder). Both are
// read from the environment at each call, so a test that changes the variables gets fresh folders.
#pragma once

#include <filesystem>
#include <string>

namespace tarvolin::platform::storage {

class AppDataPaths {
 public:
  static std::filesystem::path DataRoot();
  static std::filesystem::path LocalFolder() { return DataRoot() / "LocalState"; }
  static std::filesystem::path RoamingFolder() { return DataRoot() / "RoamingState"; }
  static std::filesystem::path TemporaryFolder() { return DataRoot() / "TempState"; }
  static std::filesystem::path SettingsFolder() { return DataRoot() / "Settings"; }
  static std::filesystem::path InstalledLocation();
  /// The cache folder `name` shared by the applications of this package's publisher:
  /// $TARVOLIN_HOME/PublisherCache/{publisher id}/{name} when TARVOLIN_HOME is set, else
  /// $XDG_CACHE_HOME/{publisher id}/{name}, else ~/.cache/{publisher id}/{name}. Not created here.
  static std::filesystem::path PublisherCacheFolder(const std::string& name);
  /// Creates `root` for this user alone (mode 0700), or checks an existing one: a folder owned by
  /// another user or writable by others is refused with UnauthorizedAccessException and a message a
  /// person can act on.
  static void EnsurePrivateRoot(const std::filesystem::path& root);
};

}  // namespace tarvolin::platform::storage
