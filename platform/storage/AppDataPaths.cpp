#include "platform/storage/AppDataPaths.h"

#include <cstdlib>
#include <system_error>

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
  if (const char* home = NonEmptyEnv("TARVOLIN_HOME")) return Normal(home);
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) return Normal(fs::path(xdg) / "tarvolin");
  if (const char* home = NonEmptyEnv("HOME")) return Normal(fs::path(home) / ".local" / "share" / "tarvolin");
  return Normal(fs::temp_directory_path() / "tarvolin");
}

fs::path AppDataPaths::InstalledLocation() {
  if (const char* package = NonEmptyEnv("TARVOLIN_PACKAGE")) return Normal(package);
  std::error_code error;
  auto executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return Normal(fs::current_path());
  auto shared = executable.parent_path().parent_path() / "share" / "tarvolin";
  if (fs::is_directory(shared, error)) return Normal(shared);
  return Normal(executable.parent_path());
}

}  // namespace tarvolin::platform::storage
