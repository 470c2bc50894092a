#include "platform/storage/AppDataPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"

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
  // Without a home the session's own runtime folder is the only private place; a shared folder such as
  // /tmp could hold a copy made by another user, with that user's settings.
  if (const char* runtime = NonEmptyEnv("XDG_RUNTIME_DIR")) return Normal(fs::path(runtime) / "tarvolin");
  throw UnauthorizedAccessException(
      "Tarvolin has no private folder for its data: none of TARVOLIN_HOME, XDG_DATA_HOME, HOME or "
      "XDG_RUNTIME_DIR is set. Set HOME, or TARVOLIN_HOME to a folder of your own.");
}

void AppDataPaths::EnsurePrivateRoot(const fs::path& root) {
  std::error_code error;
  fs::create_directories(root.parent_path(), error);
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    throw UnauthorizedAccessException("Tarvolin can't create its data folder " + root.string() + ": " +
                                      std::strerror(errno) + ".");
  }
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw UnauthorizedAccessException("Tarvolin's data folder " + root.string() + " is not a folder.");
  }
  if (info.st_uid != ::geteuid()) {
    throw UnauthorizedAccessException("Tarvolin's data folder " + root.string() +
                                      " belongs to another user, so Tarvolin won't use it. Set TARVOLIN_HOME "
                                      "to a folder of your own.");
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw UnauthorizedAccessException("Tarvolin's data folder " + root.string() +
                                      " can be changed by other users, so Tarvolin won't use it. Make it "
                                      "yours alone (chmod 700) or set TARVOLIN_HOME to another folder.");
  }
  // Folders made by earlier builds were readable by everyone: what is inside is this user's alone.
  if ((info.st_mode & 0777) != 0700) ::chmod(root.c_str(), 0700);
}

fs::path AppDataPaths::PublisherCacheFolder(const std::string& name) {
  auto publisher = appmodel::Package::Current()->Id().PublisherId;
  if (NonEmptyEnv("TARVOLIN_HOME")) return DataRoot() / "PublisherCache" / publisher / name;
  if (const char* cache = NonEmptyEnv("XDG_CACHE_HOME")) return Normal(fs::path(cache) / publisher / name);
  if (const char* home = NonEmptyEnv("HOME")) return Normal(fs::path(home) / ".cache" / publisher / name);
  throw UnauthorizedAccessException("There is no cache folder: neither XDG_CACHE_HOME nor HOME is set.");
}

// The package identity owns where the application is installed, so that its string resources and its
// "ms-appx:///" files come from one folder.
fs::path AppDataPaths::InstalledLocation() {
  return Normal(appmodel::Package::Current()->InstalledLocation());
}

}  // namespace tarvolin::platform::storage
