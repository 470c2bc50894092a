/*
 * Finds the user's folders from environment variables and a plain line scan of user-dirs.dirs; of
 * the shell syntax, it handles just surrounding double quotes and a leading $HOME.
 */
#include "platform/storage/detail/UserDirs.h"

#include <cstdlib>
#include <fstream>

namespace tarvolin::platform::storage::detail {

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

std::optional<std::filesystem::path> ConfiguredUserDir(const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path file = config && *config ? std::filesystem::path(config) : HomeFolder() / ".config";
  std::ifstream in(file / "user-dirs.dirs");
  std::string line;
  std::optional<std::filesystem::path> found;
  // A file that cannot be opened ends the loop at once and leaves nullopt. When a key appears
  // twice, the later non-empty value wins.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Including the "=" keeps a longer key with the same beginning from matching.
    if (line.rfind(key + "=", 0) != 0) continue;
    auto value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With HOME=/home/u, "$HOME/Music" loses its first 5 characters and becomes "/home/u/Music".
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder().string() + value.substr(5);
    if (!value.empty()) found = std::filesystem::path(value);
  }
  return found;
}

}  // namespace tarvolin::platform::storage::detail
