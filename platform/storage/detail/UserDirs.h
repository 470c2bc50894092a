// The user's own folders as the desktop names them in ~/.config/user-dirs.dirs
// (XDG_MUSIC_DIR="$HOME/Music"). Internal to platform/storage.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvolin::platform::storage::detail {

/// $HOME, or "/" without one.
std::filesystem::path HomeFolder();
/// The folder user-dirs.dirs names for `key` ("XDG_MUSIC_DIR"), whether or not it exists; nullopt
/// when the file names none.
std::optional<std::filesystem::path> ConfiguredUserDir(const std::string& key);

}  // namespace tarvolin::platform::storage::detail
