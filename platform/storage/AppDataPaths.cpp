#include "platform/storage/AppDataPaths.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/appmodel/Package.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;

namespace {
fs::path Normal(const fs::path& path) {
  std::error_code ignored;
  auto canonical = fs::weakly_canonical(path, ignored);
  return ignored ? path.lexically_normal() : canonical;
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}
}  // namespace

fs::path AppDataPaths::DataRoot() {
  if (const char* home = NonEmptyEnv("TARVOLIN_HOME")) {
    // Settings calls ask for the root each time; resolving it costs system calls, so remember the last.
    static std::mutex cacheMutex;
    static std::string cachedHome;
    static fs::path cachedRoot;
    std::lock_guard lock(cacheMutex);
    if (cachedHome != home) {
      cachedRoot = Normal(home);
      cachedHome = home;
    }
    return cachedRoot;
  }
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) return Normal(fs::path(xdg) / "tarvolin");
  if (const char* home = NonEmptyEnv("HOME")) return Normal(fs::path(home) / ".local" / "share" / "tarvolin");
  return Normal(fs::temp_directory_path() / "tarvolin");
}

// The package identity owns where the application is installed, so that its string resources and its
// "ms-appx:///" files come from one folder.
fs::path AppDataPaths::InstalledLocation() {
  return Normal(appmodel::Package::Current()->InstalledLocation());
}

}  // namespace tarvolin::platform::storage
